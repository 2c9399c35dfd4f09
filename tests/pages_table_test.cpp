/*
 * Holds the page table and the layout's area sizes to what a real view and recorded drawings show.
 * The first test builds the view once per language and compares the contents rectangle of every
 * uncaptioned control's canvas with the size the layout gives for the same tag. The second runs
 * each page that can be drawn over both records, both languages and both option values.
 */
#include "control/DisplayPage.h"
#include "pages/PageTable.h"
#include "pages/ViewLayout.h"
#include "pages/ui/CVelkView.h"
#include "platform/Language.h"
#include "platform/ui/Canvas.h"
#include "tests/pages_fixture.h"

#include <gtest/gtest.h>
#include <memory>

using pagesfixture::Language;

TEST(PageTable, AreaSizesOfTheLayoutAreThoseOfTheViewsCanvases)
{
    for (int english : {0, 1}) {
        Language lang(english);
        CVelkView view;
        int areas = 0;
        for (const ViewControl &c : view.controls()) {
            if (IsCaptioned(c.kind)) {
                // Label 124 shares its tag with the lamp voltage box.
                if (!view.canvas(c.id)) {
                    EXPECT_FALSE(AreaClientSize(c.id).isValid()) << c.id;
                }
                continue;
            }
            ++areas;
            EXPECT_EQ(view.canvas(c.id)->contentsRect().size(), AreaClientSize(c.id))
                << c.id << " " << english;
        }
        // Without this count the loop would also pass on a view with no areas.
        EXPECT_GT(areas, 0);
    }
    // Tag 112 belongs to no control, so the layout answers with an invalid size.
    EXPECT_FALSE(AreaClientSize(112).isValid());
}

TEST(PageTable, EveryWrittenPageDrawsEachOfItsAreasOnce)
{
    // A measured record and the empty one of a new document; a page may ask only for its own areas.
    const auto healthy = pagesfixture::HealthyBallastRecord();
    const auto empty = std::make_unique<TestRecord>();
    int written = 0;
    for (const PageRow &row : PageTable()) {
        if (!row.draw)
            continue;
        ++written;
        for (int english : {0, 1})
            for (const TestRecord *record : {healthy.get(), empty.get()})
                for (int option : {0, 1}) {
                    SCOPED_TRACE("page " + std::to_string(row.page) + " english " + std::to_string(english) +
                                 " options " + std::to_string(option));
                    Language lang(english);
                    pagesfixture::RecordedPage page(row.page);
                    // With no areas the loop below would check nothing, so the test stops here.
                    ASSERT_FALSE(page.areas.empty());
                    page.draw(*record, option, option);
                    for (const auto &[id, area] : page.areas) {
                        EXPECT_EQ(area->timesShown(), 1) << id;
                        EXPECT_FALSE(area->isOpen()) << id;
                    }
                }
    }
    EXPECT_GT(written, 0);
}
