/*
 * Runs the draw function of each page the record has the data for, against recording areas instead
 * of a window.
 */
#include "fuzz/DrawPages.h"

#include "pages/PageTable.h"
#include "pages/ViewLayout.h"
#include "platform/RecordingSurface.h"

#include <memory>
#include <vector>

namespace fuzzsupport {

void drawPages(const TestRecord &record)
{
    for (const PageRow &row : PageTable()) {
        if (!row.draw || (record.sectionFlags & row.sections) != row.sections)
            continue;
        // Behind unique_ptr each area keeps its address while the vector grows, and all live until
        // the row is drawn.
        std::vector<std::unique_ptr<RecordingArea>> owned;
        PageAreas areas;
        for (int id : row.controls) {
            const QSize size = AreaClientSize(id);
            if (!size.isValid())
                continue;
            owned.push_back(std::make_unique<RecordingArea>(size.width(), size.height()));
            areas.add(id, *owned.back());
        }
        // Both options share one value, so the pairs drawn are 0/0 and 1/1.
        for (int option : {0, 1}) {
            int cursorIndex = 0;
            row.draw(areas, PageContext{record, option, option, cursorIndex});
        }
    }
}

} // namespace fuzzsupport
