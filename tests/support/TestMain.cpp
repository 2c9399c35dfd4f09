#include <QApplication>
#include <gtest/gtest.h>

// Every suite gets an application object on the offscreen platform, so widget code and Qt's
// text codecs work without a display.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
