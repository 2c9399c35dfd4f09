/*
 * Ties the pages of the view to their command, the sections they need, the ids of their controls
 * and their drawing function. CVelkView finds a row with FindPage, shows or hides the listed
 * controls, and passes the canvases and captions among them to the row's draw function.
 */
#include "pages/PageTable.h"

#include "control/CommandIds.h"
#include "control/DisplayPage.h"
#include "pages/HarmonicsPage.h"
#include "pages/InputOutputPage.h"
#include "pages/InputPage.h"
#include "pages/InputStartPage.h"
#include "pages/OutputPage.h"
#include "pages/StartPage.h"

// clang-format off
std::span<const PageRow> PageTable()
{
    // Built on the first call and kept for the whole run, so pointers FindPage returns stay valid.
    // PageOutput and PageStart must list 101 to 108 in the same order: SwitchToPage compares the
    // vectors element by element.
    static const PageRow rows[] = {
        {PageInput, Cmd::ViewInput, SectionInput,
         {1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018,
          1000, 1001, 1002, 1003, 1004, 1008, 1009, 1005, 1006, 1007},
         DrawInputPage},
        {PageOutput, Cmd::ViewOutput, SectionOutput,
         {101, 102, 103, 104, 105, 106, 107, 108},
         DrawOutputPage},
        {PageStart, Cmd::ViewStart, SectionStart,
         {101, 102, 103, 104, 105, 106, 107, 108},
         DrawStartPage},
        {PageInputStart, Cmd::ViewInputStart, SectionInputStart,
         {1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1024, 1033},
         DrawInputStartPage},
        {PageInputOutput, Cmd::ViewInputOutput, SectionInput | SectionOutput,
         // 124 is both the Vrms label and the lamp voltage box; 150 and 151 hold the THD tags.
         {109, 110, 111, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128,
          129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147,
          150, 151},
         DrawInputOutputPage},
        {PageHarmonics, Cmd::ViewHarmonics, SectionInput,
         {149, 148},
         DrawHarmonicsPage},
    };
    return rows;
}
// clang-format on

const PageRow *FindPage(int page)
{
    for (const PageRow &row : PageTable())
        if (row.page == page)
            return &row;
    // Callers test for null: SwitchToPage with a null target hides the current controls and shows
    // none.
    return nullptr;
}
