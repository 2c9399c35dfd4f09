#pragma once
#include "plot/PlotDrawing.h"

#include <QString>
#include <utility>
#include <vector>

// What a screen page draws into: its areas and captions, and the context the view gives it.

struct ViewState;

// The context the view's state gives its pages.
PageContext PageContextOf(ViewState &state);

// A label or group box whose caption a page sets (the summary page names its input group by the
// band). Setting it shows the new caption at once.
class Caption {
public:
    virtual ~Caption() = default;
    virtual void setText(const QString &text) = 0;
};

// The areas of one page, each known by the id of its control, as the form names them, and the
// captions of its labels and group boxes.
class PageAreas {
public:
    void add(int id, DrawArea &area) { areas.emplace_back(id, &area); }
    void addCaption(int id, Caption &caption) { captions.emplace_back(id, &caption); }
    // The area of the control with this id. A page asks only for areas its row of the page table
    // lists; any other id is a fault in the page and throws std::out_of_range.
    DrawArea &operator[](int id) const;
    // The caption of the label or group box with this id, under the same rule.
    Caption &caption(int id) const;

private:
    std::vector<std::pair<int, DrawArea *>> areas;
    std::vector<std::pair<int, Caption *>> captions;
};
