/*
 * Finds a page's drawing areas and captions by control id, scanning in the order they were added
 * so that the first of two equal ids wins, and builds the page context from the view's state.
 */
#include "pages/PageAreas.h"

#include "control/ViewState.h"

#include <stdexcept>
#include <string>

PageContext PageContextOf(ViewState &state)
{
    return PageContext{state.record, state.wideBand, state.showMAW, state.cursorIndex};
}

DrawArea &PageAreas::operator[](int id) const
{
    for (const auto &[areaId, area] : areas)
        if (areaId == id)
            return *area;
    throw std::out_of_range("the page was not given area " + std::to_string(id));
}

Caption &PageAreas::caption(int id) const
{
    for (const auto &[captionId, caption] : captions)
        if (captionId == id)
            return *caption;
    throw std::out_of_range("the page was not given the caption of " + std::to_string(id));
}
