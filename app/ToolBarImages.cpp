/*
 * Finds a button's image by a linear search of one table that pairs command ids with file names;
 * the match becomes a resource path, so Cmd::FileNew loads :/toolbar/file-new.png. An id not in
 * the table gets a transparent image of button size. The window icon has a fixed path and bypasses
 * the table.
 */
#include "app/ToolBarImages.h"

#include "control/CommandIds.h"

#include <QPixmap>

namespace {
// Each button's image in the program's resources (resources/toolbar/NAME.png).
// clang-format off
const struct {
    int id;
    const char *name;
} kImages[] = {
    {Cmd::FileNew, "file-new"},
    {Cmd::FileOpen, "file-open"},
    {Cmd::FileSaveAs, "file-save-as"},
    {Cmd::TestInput, "test-input"},
    {Cmd::TestOutput, "test-output"},
    {Cmd::TestStart, "test-start"},
    {Cmd::TestInputOutput, "test-input-output"},
    {Cmd::TestFull, "test-full"},
    {Cmd::StartContinuous, "continuous-start"},
    {Cmd::StopContinuous, "continuous-stop"},
    {Cmd::ViewInput, "view-input"},
    {Cmd::ViewOutput, "view-output"},
    {Cmd::ViewStart, "view-start"},
    {Cmd::ViewInputOutput, "view-input-output"},
    {Cmd::ViewHarmonics, "view-harmonics"},
    {Cmd::ProductRecord, "product-record"},
    {Cmd::NumberPlusOne, "number-plus-one"},
    {Cmd::FilePrint, "file-print"},
    {Cmd::AppAbout, "app-about"},
};
// clang-format on
} // namespace

QImage ToolBarImage(int id)
{
    // A listed id whose file cannot be loaded gives a null image, not the blank one below.
    for (const auto &image : kImages)
        if (image.id == id)
            return QImage(QStringLiteral(":/toolbar/%1.png").arg(QLatin1String(image.name)))
                .convertToFormat(QImage::Format_ARGB32);
    QImage blank(kButtonWidth, kButtonHeight, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so the fill is what makes it blank.
    blank.fill(Qt::transparent);
    return blank;
}

QIcon AppIcon()
{
    return QIcon(QStringLiteral(":/orvalt.png"));
}
