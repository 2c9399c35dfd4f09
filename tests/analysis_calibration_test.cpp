/*
 * Checks how the calibration files dat1.dat, dat2.dat and dat3.dat are found, parsed and handed to
 * the analyzers. The fixture points the global g_appDir at a new temporary directory; tests write
 * files there and then call ReadCalibrationFile or construct an analyzer, which reads its file
 * during construction. A file must therefore be written before the analyzer that uses it is made.
 * Message boxes land in a recording sink, so a test can tell a missing file, which is reported,
 * from a short or empty one, which is not.
 */
#include "analysis/CInStartchar.h"
#include "analysis/Calibration.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "support/TestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

class CalibrationTest : public ::testing::Test {
protected:
    // The directory and the language are globals that outlive a test, so TearDown puts the
    // directory back and sets the language to 0.
    void SetUp() override
    {
        previous = g_appDir;
        g_appDir = dir.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        g_appDir = previous;
        g_english = 0;
    }
    void write(const char *name, const QByteArray &text)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(testsupport::writeFile(dir.filePath(QString::fromLatin1(name)), text));
    }
    QTemporaryDir dir;
    QString previous;
    RecordingMessageSink sink;
    // Takes the address of sink, so it is declared after it: sink is built first and destroyed
    // last.
    ScopedMessageSink scoped{&sink};
};

TEST_F(CalibrationTest, MissingFileShowsItsBoxAndTheAnalyzerIsStillMade)
{
    struct Case {
        const char *name;
        std::function<float()> make; // builds the analyzer and returns one of its gains
        const char *english;
        const char *chinese;
    };
    const Case cases[] = {
        {"input", [] { return InputAnalyzer().gV; }, "File\"DAT1.DAT\"can't be found！",
         "文件\"DAT1.DAT\"未找到！"},
        {"input start", [] { return CInStartchar().gI; }, "File\"DAT1.DAT\"can't be found！",
         "文件\"DAT1.DAT\"未找到！"},
        {"output", [] { return OutputAnalyzer().T[6][8]; }, "File\"DAT2.DAT\"can't be found！",
         "文件\"DAT2.DAT\"未找到！"},
        {"start", [] { return StartAnalyzer().g[0]; }, "File\"DAT3.DAT\"can't be found！",
         "文件\"DAT3.DAT\"未找到！"},
    };
    for (const Case &c : cases) {
        // Ending with 0 leaves the language at the value TearDown sets. The boxes are cleared in
        // each round because every construction adds one.
        for (int english : {1, 0}) {
            g_english = english;
            sink.boxes.clear();
            EXPECT_EQ(c.make(), 0.0f) << c.name;
            ASSERT_EQ(sink.boxes.size(), 1u) << c.name;
            EXPECT_EQ(sink.boxes[0].text, QString::fromUtf8(english ? c.english : c.chinese)) << c.name;
            EXPECT_EQ(sink.boxes[0].caption, QString::fromUtf8(english ? "Open file" : "打开文件"));
            EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Error);
        }
    }
}

TEST_F(CalibrationTest, NumbersAreReadInSequenceWhateverTheLayout)
{
    // The read member is the expected return value: the count of numbers stored, not of those in
    // the file. Ten numbers give 8 because the array ends there, and "0.25 abc 0.01" gives 1
    // because reading stops at the text and does not resume behind it. Places that were not read
    // must hold zero.
    struct Case {
        const char *name;
        QByteArray text;
        int read;
        float values[8];
    };
    const Case cases[] = {
        {"one line", "0.25 0.001 0.01 0 0.0001 3 -4 5", 8, {0.25f, 0.001f, 0.01f, 0, 0.0001f, 3, -4, 5}},
        {"one per line",
         "0.25\n0.001\n0.01\n0\n0.0001\n3\n-4\n5\n",
         8,
         {0.25f, 0.001f, 0.01f, 0, 0.0001f, 3, -4, 5}},
        {"tabs and CRLF",
         "\t0.25\r\n  0.001\t0.01\r\n\r\n0 1e-4 3.0 -4 5.",
         8,
         {0.25f, 0.001f, 0.01f, 0, 0.0001f, 3, -4, 5}},
        {"extra numbers ignored", "1 2 3 4 5 6 7 8 9 10", 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"short file", "0.25 0.001 0.01", 3, {0.25f, 0.001f, 0.01f, 0, 0, 0, 0, 0}},
        {"text ends the numbers", "0.25 abc 0.01 0 0 0 0 0", 1, {0.25f, 0, 0, 0, 0, 0, 0, 0}},
        {"empty", "", 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        write("dat1.dat", c.text);
        float values[8];
        for (float &v : values)
            v = 12345.0f; // whatever was there before must not survive
        EXPECT_EQ(ReadCalibrationFile("dat1.dat", values, 8), c.read) << c.name;
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(values[i], c.values[i]) << c.name << " value " << i + 1;
    }
    // An empty or short file still exists, so it brings no box.
    EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(CalibrationTest, SomethingElseOfThatNameIsNotOpened)
{
    // A pipe would block the reading until someone writes to it; a folder holds no numbers.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("dat1.dat")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("dat3.dat"));
    // Both objects are handled like a missing file: the gains stay zero and each constructor shows
    // one box, in the order of construction.
    InputAnalyzer input;
    StartAnalyzer start;
    EXPECT_EQ(input.gV, 0.0f);
    EXPECT_EQ(start.g[0], 0.0f);
    ASSERT_EQ(sink.boxes.size(), 2u);
    EXPECT_TRUE(sink.boxes[0].text.contains("DAT1.DAT"));
    EXPECT_TRUE(sink.boxes[1].text.contains("DAT3.DAT"));
}

TEST_F(CalibrationTest, DecimalPointWhateverTheLocale)
{
    // A user locale with a decimal comma must not change how the files read. Such a locale is
    // built for the test when none is installed.
    QTemporaryDir locales;
    // Copied into a string because later setlocale calls may overwrite the text the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char *const names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE.ISO-8859-1"};
    bool commaLocale = false;
    // The short circuit stops at the first locale that can be set, which then stays in force for
    // the reading below.
    for (const char *name : names)
        commaLocale = commaLocale || std::setlocale(LC_NUMERIC, name) != nullptr;
    if (!commaLocale) {
        const QString localedef = QStandardPaths::findExecutable("localedef");
        // The locale is compiled into a temporary directory, and LOCPATH makes the C library look
        // there. It has to be set before the next setlocale call.
        if (!localedef.isEmpty() &&
            QProcess::execute(
                localedef, {"-i", "de_DE", "-f", "ISO-8859-1", locales.filePath("de_DE.ISO-8859-1")}) == 0) {
            ::setenv("LOCPATH", QFile::encodeName(locales.path()).constData(), 1);
            commaLocale = std::setlocale(LC_NUMERIC, "de_DE.ISO-8859-1") != nullptr;
        }
    }
    float probe = 0;
    // A successful setlocale does not prove a decimal comma. With a decimal point, sscanf also
    // returns 1 for "0,5" but stores 0, so the value is compared as well.
    const bool usesComma = commaLocale && std::sscanf("0,5", "%f", &probe) == 1 && probe == 0.5f;
    if (!usesComma) {
        // GTEST_SKIP returns from the test, so the locale and the environment are restored before
        // it.
        std::setlocale(LC_NUMERIC, before.c_str());
        ::unsetenv("LOCPATH");
        GTEST_SKIP() << "no locale with a decimal comma";
    }
    write("dat1.dat", "0.25 0.001 0.01 0 0.0001 2.5 -4.75 5");
    float values[8];
    // Only this call needs the comma locale. A reader that followed it would stop at the point in
    // "0.25" and take 0 as the first value.
    const int read = ReadCalibrationFile("dat1.dat", values, 8);
    std::setlocale(LC_NUMERIC, before.c_str());
    ::unsetenv("LOCPATH");
    EXPECT_EQ(read, 8);
    const float expected[8] = {0.25f, 0.001f, 0.01f, 0, 0.0001f, 2.5f, -4.75f, 5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(values[i], expected[i]) << "value " << i + 1;
}

TEST_F(CalibrationTest, EachAnalyzerTakesItsOwnValues)
{
    // The numbers equal their positions in the file, so an expected value names the place it was
    // read from. Value 3, for example, is gB for one analyzer and gI for the other.
    write("dat1.dat", "1 2 3 4 5 6 7 8");
    InputAnalyzer input;
    EXPECT_EQ(input.gV, 1.0f);
    EXPECT_EQ(input.gA, 2.0f);
    EXPECT_EQ(input.gB, 3.0f);
    EXPECT_EQ(input.gH, 5.0f);
    // Value 6 is the high-frequency offset here and the voltage offset of the input start.
    EXPECT_EQ(input.oH, 6.0f);
    CInStartchar inStart;
    EXPECT_EQ(inStart.gV, 1.0f);
    EXPECT_EQ(inStart.gI, 3.0f);
    EXPECT_EQ(inStart.oV, 6.0f);
    EXPECT_EQ(inStart.oI, 7.0f);

    QByteArray table;
    // Seven rows of nine: the element in row r and column c must hold 9r + c + 1, so row 5, column
    // 8 is 45 + 8 + 1 = 54.
    for (int i = 1; i <= 63; ++i)
        table += QByteArray::number(i) + (i % 9 ? " " : "\n");
    write("dat2.dat", table);
    OutputAnalyzer output;
    EXPECT_EQ(output.T[0][0], 1.0f);
    EXPECT_EQ(output.T[1][0], 10.0f);
    EXPECT_EQ(output.T[5][8], 54.0f);
    EXPECT_EQ(output.T[6][8], 63.0f);

    write("dat3.dat", "1 2 3 4 5 6 7 8");
    StartAnalyzer start;
    // dat3.dat holds four gains followed by four offsets, so o[0] is the fifth number.
    EXPECT_EQ(start.g[3], 4.0f);
    EXPECT_EQ(start.o[0], 5.0f);
    EXPECT_EQ(start.o[3], 8.0f);
    EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(CalibrationTest, ShortTableLeavesTheRestZero)
{
    write("dat2.dat", "0.2 0.2 0.001");
    OutputAnalyzer output;
    EXPECT_EQ(output.T[0][2], 0.001f);
    // Row 0 starts at column 3 because the three numbers in the file fill columns 0 to 2; the
    // other 60 places must be zero.
    for (int r = 0; r < 7; ++r)
        for (int c = (r == 0 ? 3 : 0); c < 9; ++c)
            ASSERT_EQ(output.T[r][c], 0.0f) << r << ',' << c;
}

TEST_F(CalibrationTest, ShippedFilesAreComplete)
{
    // Replaces the temporary directory that SetUp chose; TearDown still restores the one from
    // before the test.
    g_appDir = testsupport::binDir();
    float dat1[8];
    float dat2[63];
    float dat3[8];
    EXPECT_EQ(ReadCalibrationFile("dat1.dat", dat1, 8), 8);
    EXPECT_EQ(ReadCalibrationFile("dat2.dat", dat2, 63), 63);
    EXPECT_EQ(ReadCalibrationFile("dat3.dat", dat3, 8), 8);
    EXPECT_TRUE(sink.boxes.empty());
    // Every gain is positive; the offsets that the zero points depend on are small.
    for (int i : {0, 1, 2, 4})
        EXPECT_GT(dat1[i], 0.0f) << i;
    // The first 54 numbers are six rows of nine gains. The seventh row holds offsets, which may be
    // zero or negative, so it is left out.
    for (int i = 0; i < 54; ++i)
        EXPECT_GT(dat2[i], 0.0f) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(dat3[i], 0.0f) << i;
}

} // namespace

TEST_F(CalibrationTest, AFileChangedBetweenTestsIsReadAgain)
{
    // An unchanged file is not parsed again; any change to it is seen by the next test: new
    // numbers of the same length, a file put in its place, a file taken away.
    float values[8] = {};
    write("dat1.dat", "1 2 3 4 5 6 7 8\n");
    ASSERT_EQ(ReadCalibrationFile("dat1.dat", values, 8), 8);
    EXPECT_EQ(values[0], 1.0f);
    // The repeated read of an unchanged file must still fill the caller's array.
    ASSERT_EQ(ReadCalibrationFile("dat1.dat", values, 8), 8);
    EXPECT_EQ(values[7], 8.0f);

    // One digit changes and the length stays the same, so comparing sizes would not notice it.
    write("dat1.dat", "9 2 3 4 5 6 7 8\n");
    ASSERT_EQ(ReadCalibrationFile("dat1.dat", values, 8), 8);
    EXPECT_EQ(values[0], 9.0f);

    // The replacement is written under another name and renamed over the old file. It has two
    // numbers, so the third value must drop from 3 to 0 instead of surviving from the earlier
    // read.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath(QStringLiteral("other")), "5 5\n"));
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath(QStringLiteral("other"))).constData(),
                       QFile::encodeName(dir.filePath(QStringLiteral("dat1.dat"))).constData()),
              0);
    EXPECT_EQ(ReadCalibrationFile("dat1.dat", values, 8), 2);
    EXPECT_EQ(values[0], 5.0f);
    EXPECT_EQ(values[2], 0.0f);

    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("dat1.dat"))));
    sink.boxes.clear();
    // Numbers parsed earlier must not stand in for a file that is gone: the values are zeroed and
    // the box appears.
    EXPECT_EQ(ReadCalibrationFile("dat1.dat", values, 8), kCalibrationFileMissing);
    EXPECT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(values[0], 0.0f);
}

TEST_F(CalibrationTest, ReadingAheadShowsNoBox)
{
    // At start-up the files are read ahead of the first test; a missing one is the test's to
    // report, when it is run.
    PreloadCalibrationFiles();
    EXPECT_TRUE(sink.boxes.empty());
    // The first preload found no dat3.dat. That result must not stick, so the file is added and
    // preloaded again before it is read.
    write("dat3.dat", "0.5 0.001 0.001 0.001 0 0 0 0\n");
    PreloadCalibrationFiles();
    EXPECT_TRUE(sink.boxes.empty());
    float values[8] = {};
    EXPECT_EQ(ReadCalibrationFile("dat3.dat", values, 8), 8);
    EXPECT_EQ(values[0], 0.5f);
    // dat1.dat was already missing in both preloads, yet the first real read still has to report
    // it.
    EXPECT_EQ(ReadCalibrationFile("dat1.dat", values, 8), kCalibrationFileMissing);
    EXPECT_EQ(sink.boxes.size(), 1u);
}
