#pragma once
#include "pages/PageAreas.h"

#include <span>
#include <vector>

// Every page's drawing operation.
using PageDrawFunction = void (*)(const PageAreas &areas, const PageContext &context);

// One page of the view.
struct PageRow {
    int page; // its DisplayPage
    int command;
    // The sections the page shows: its command is enabled while all of them are present.
    unsigned sections;
    // Every control the page shows. The areas among them are what its drawing operation gets;
    // two pages with the same controls share them without hiding them in between.
    std::vector<int> controls;
    // Null while the page is not written: it shows its controls and draws nothing.
    PageDrawFunction draw;
};

// One row per page, in DisplayPage order. The view draws, shows and switches pages by it and
// defines the page commands from it; tests draw pages through it.
std::span<const PageRow> PageTable();
// The row of a page; null for PageNone and values that are no page.
const PageRow *FindPage(int page);
