/*
 * Turns a fixed list of command ids, pages and needed record sections into pairs of callbacks in
 * the command table, one to act and one to tell whether the command is enabled.
 */
#include "pages/PageCommands.h"

#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "pages/CVelkView.h"

void DefinePageCommands(CommandTable &table, CVelkView &view)
{
    struct Entry {
        int id;
        int page;
        // Every bit must be present: the input-output page stays disabled with only one of its two
        // sections.
        unsigned sections;
    };
    static const Entry entries[] = {
        {Cmd::ViewInput, PageInput, SectionInput},
        {Cmd::ViewHarmonics, PageHarmonics, SectionInput},
        {Cmd::ViewStart, PageStart, SectionStart},
        {Cmd::ViewOutput, PageOutput, SectionOutput},
        {Cmd::ViewInputOutput, PageInputOutput, SectionInput | SectionOutput},
        {kViewInputStartCommand, PageInputStart, SectionInputStart},
    };
    for (const Entry &e : entries) {
        // The callbacks keep this pointer, so the view must outlive their use.
        CVelkView *v = &view;
        table.define(
            e.id,
            [v, page = e.page] {
                v->SwitchToPage(page);
                v->InvalidateView();
            },
            [v, sections = e.sections] { return (v->testRecord().sectionFlags & sections) == sections; });
    }
}
