#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The sanitizers' options, read by their run-time before main. Built in rather than given in the
// environment, so a test started by hand gets them as ctest's do.
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" ORVALT_SOURCE_DIR "/tests/lsan.supp";
}
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Every suite gets an application object on the offscreen platform, so widget code and Qt's
// text codecs work without a display, and a configuration folder of its own, so no test reads or
// writes the settings or the language file of the user who runs it.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The program keeps its results history in the user's data folder; a test run keeps its own.
    QTemporaryDir data;
    if (data.isValid())
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
