#pragma once
struct TestRecord;

namespace fuzzsupport {
// Draws every written page whose sections the record holds, as the view would, with both
// settings of the display options, on recording areas of the view's sizes.
void drawPages(const TestRecord &record);
}
