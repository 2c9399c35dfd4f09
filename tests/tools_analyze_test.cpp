/*
 * Runs the orvalt-analyze program as a child process on frame files built here and checks its exit
 * code, its JSON lines and its error text. Every test starts with two temporary folders of its
 * own, one with calibration files of round gains and one for the frames, so expected readings can
 * be worked out by hand from the sample counts. The run() helper turns the program's output into
 * one JSON object per line, in the order printed. One test also runs the analyzers inside this
 * process and compares their floats with the printed numbers bit by bit.
 */
#include "analysis/InputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "analysis/ThdMethod.h"
#include "link/Protocol.h"
#include "platform/Language.h"
#include "record/RecordFields.h"
#include "sim/FrameSynth.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Result {
    // Remains -1 when the program crashed, which matches none of the codes the tests expect.
    int exitCode = -1;
    QList<QJsonObject> lines;
    QByteArray out;
    QByteArray err;
};

// Stores a 16-bit word low byte first at byte offset `at`, not at a word index: 15000 is 0x3A98
// and becomes 0x98, 0x3A.
void putWord(QByteArray &bytes, int at, int value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

class AnalyzeTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first three numbers are gains per count: 0.25 V for voltage, 0.001 A for the running
        // current and 0.01 A for the current of an input-start frame.
        dat("dat1.dat", "0.25 0.001 0.01 0 0.0001 0 0 0");
        // The output test below relies on 0.2 for lamp voltage, 0.001 for current and 0.1 for
        // power.
        dat("dat2.dat", QByteArray("0.2 0.2 0.001 0.001 0.001 0.001 0.001 0.001 0.1\n").repeated(6) +
                            "0 0 0 0 0 0 0 0 0\n");
        dat("dat3.dat", "0.5 0.001 0.001 0.001 0 0 0 0");
    }
    void dat(const char *name, const QByteArray &text)
    {
        testsupport::writeFile(datDir.filePath(QString::fromLatin1(name)), text);
    }
    QString frameFile(const char *name, const QByteArray &bytes)
    {
        const QString path = frames.filePath(QString::fromLatin1(name));
        testsupport::writeFile(path, bytes);
        return path;
    }
    // Runs the tool to its end and collects what it printed. The checks in here are EXPECT, since
    // googletest's ASSERT macros can only be used in functions that return void; callers therefore
    // assert the exit code and the number of lines before they index into `lines`.
    Result run(const QStringList &args,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(testsupport::binDir() + QStringLiteral("orvalt-analyze"), args);
        EXPECT_TRUE(process.waitForFinished(10000));
        Result r;
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput();
        r.err = process.readAllStandardError();
        for (const QByteArray &line : r.out.split('\n')) {
            // Each line ends with a line break, so the split leaves an empty piece at the end.
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.left(200).constData();
            // A line that fails to parse still adds an empty object, so the later lines keep their
            // index.
            r.lines << doc.object();
        }
        return r;
    }
    // Takes the list by value and appends to that copy. The option may follow the frame files
    // because the tool accepts options at any position.
    QStringList withDat(QStringList args) { return args << QStringLiteral("--dat") << datDir.path(); }

    // A 220 V mains period (1244 counts at 0.25 V) with a current of `currentPeak` counts.
    static QByteArray inputFrame(double voltagePeak, double currentPeak)
    {
        // Layout: 256 voltage words from byte 0, 256 current words from byte 512, then single
        // values from byte 1024. Samples are centred on 2048, so a peak of 1244 counts swings
        // between 804 and 3292. The current lags the voltage by 0.2 radians, which fixes the power
        // factor at cos(0.2).
        QByteArray bytes(1030, '\0');
        for (int i = 0; i < 256; ++i) {
            putWord(bytes, 2 * i,
                    2048 + static_cast<int>(std::lround(voltagePeak * std::sin(2 * kPi * i / 256))));
            putWord(bytes, 512 + 2 * i,
                    2048 + static_cast<int>(std::lround(currentPeak * std::sin(2 * kPi * i / 256 - 0.2))));
        }
        putWord(bytes, 1024, 15000);
        putWord(bytes, 1026, 2048);
        bytes[1028] = static_cast<char>(0xAA);
        return bytes;
    }

    // googletest makes a new fixture for every test, so files never carry over from one test to
    // another, and both folders are removed with it.
    QTemporaryDir datDir;
    QTemporaryDir frames;
};

TEST_F(AnalyzeTool, InputFramesCarryTheSmoothingOver)
{
    const QString a = frameFile("a.bin", inputFrame(1244, 210));
    const QString b = frameFile("b.bin", inputFrame(1264, 210));
    // Each run is a new process and so starts with no smoothing history; this one gives the second
    // frame's own reading to compare with.
    Result single = run(withDat({"input", b}));
    Result both = run(withDat({"input", a, b}));
    ASSERT_EQ(single.exitCode, 0) << single.err.constData();
    ASSERT_EQ(both.exitCode, 0) << both.err.constData();
    ASSERT_EQ(single.lines.size(), 1);
    ASSERT_EQ(both.lines.size(), 2);
    const QJsonObject first = both.lines[0];
    // The peak is 1244 * 0.25 = 311 V, and 311 / sqrt(2) = 219.9. A first frame has nothing before
    // it to be averaged with, so it shows its plain value.
    EXPECT_NEAR(first["Vrms"].toDouble(), 219.9, 0.1);
    EXPECT_NEAR(first["Freq"].toDouble(), 50.0, 1e-6);
    // Entry 2 carries the amplitude of the sine itself, the 311 V peak.
    EXPECT_NEAR(first["inputVoltageHarmonics"].toArray()[2].toDouble(), 311.0, 0.1);
    EXPECT_EQ(first["inputVoltageHarmonics"].toArray().size(), 41);
    EXPECT_EQ(first["inputCurrentWave"].toArray().size(), 256);
    // Real power over apparent power gives the cosine of the phase lag built into the frame, about
    // 0.980.
    EXPECT_NEAR(first["Power"].toDouble() / (first["Vrms"].toDouble() * first["Arms"].toDouble()),
                std::cos(0.2), 0.001);
    // The second frame alone reads its own value; after the first it is averaged with it.
    const double v1 = first["Vrms"].toDouble();
    const double v2 = single.lines[0]["Vrms"].toDouble();
    // The earlier reading weighs three quarters: with 219.91 and 223.45 the second line shows (3 *
    // 219.91 + 223.45) / 4 = 220.79.
    EXPECT_NEAR(both.lines[1]["Vrms"].toDouble(), (3 * v1 + v2) / 4, 1e-3);
    const QStringList keys = {"Vrms",
                              "Arms",
                              "Armshf",
                              "Power",
                              "Freq",
                              "Vp",
                              "Ap",
                              "Vthd",
                              "Athd",
                              "inputVoltageHarmonics",
                              "inputCurrentHarmonics",
                              "inputVoltageWave",
                              "inputCurrentWave",
                              "startPhase",
                              "peakPhase",
                              "endPhase"};
    QStringList sortedKeys = keys;
    // QJsonObject returns its keys sorted, so the expected list must be sorted too. Comparing
    // whole lists catches an extra member as well as a missing one.
    sortedKeys.sort();
    EXPECT_EQ(first.keys(), sortedKeys);
}

// Each printed number, read as a float, is the analyzers' float to the bit.
void expectSameSection(const QJsonObject &line, const TestRecord &record, SectionFlags section)
{
    auto same = [](double printed, float expected, const std::string &where) {
        const float back = static_cast<float>(printed);
        // The JSON reader keeps no sign on a zero.
        if (expected == 0.0f)
            EXPECT_EQ(back, 0.0f) << where;
        else
            EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(expected)) << where;
    };
    // Goes by the same field table for every section, so a field added to the table is checked
    // here without a change. A field holds either floats or integers; `floats` is null for the
    // integer ones.
    for (const RecordField &f : SectionFields(section)) {
        const QJsonValue value = line[QLatin1String(f.name)];
        if (!f.isArray) {
            same(value.toDouble(), f.floats(record)[0], f.name);
            continue;
        }
        const QJsonArray values = value.toArray();
        const std::size_t length = f.floats ? f.floats(record).size() : f.integers(record).size();
        // Stops at a wrong length, because the loop below indexes the record's values by the
        // printed array's size.
        ASSERT_EQ(static_cast<std::size_t>(values.size()), length) << f.name;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const std::string where = f.name + ("[" + std::to_string(i) + "]");
            if (f.floats)
                same(values[i].toDouble(), f.floats(record)[i], where);
            else
                EXPECT_EQ(values[i].toInteger(), f.integers(record)[i]) << where;
        }
    }
}

TEST_F(AnalyzeTool, PrintedNumbersReadBackAsTheAnalyzersFloats)
{
    const QByteArray a = inputFrame(1244, 210);
    const QByteArray b = inputFrame(1251, 207);
    QByteArray start(4000, '\0');
    // Four channels of 500 words with a repeatable, uneven pattern from 0 to 612 counts above the
    // centre, so that the results are not round numbers that would survive a careless printout.
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 500; ++i)
            putWord(start, 1000 * ch + 2 * i, 2048 + (i * (ch + 3) * 7919) % 613);
    Result input = run(withDat({"input", frameFile("a.bin", a), frameFile("b.bin", b)}));
    Result st = run(withDat({"start", frameFile("start.bin", start)}));
    ASSERT_EQ(input.lines.size(), 2);
    ASSERT_EQ(st.lines.size(), 1);

    // The same frames analyzed here, as the tests of the program do it.
    g_appDir = datDir.path() + '/';
    // The method and the folder are globals that must agree with the child's settings: it was
    // given the same folder and uses IEC when no --thd is passed.
    thdMethod = QStringLiteral("IEC");
    // The smoothing history is shared by the whole process. Without the reset, frames analyzed
    // earlier in this process would weigh on frame a, while the child began afresh.
    ResetSmoothing();
    auto record = std::make_unique<TestRecord>();
    for (const QByteArray *frame : {&a, &b}) {
        // A new analyzer for each frame, made after the calibration folder is set because making
        // it reads the file. The frames must go in the order a, b, as the second result depends on
        // the first.
        InputAnalyzer analyzer;
        analyzer.Analyze(reinterpret_cast<const std::uint8_t *>(frame->constData()));
        StoreInputResults(analyzer, *record);
        expectSameSection(input.lines[frame == &a ? 0 : 1], *record, SectionInput);
    }
    StartAnalyzer analyzer;
    analyzer.Analyze(reinterpret_cast<const std::uint8_t *>(start.constData()));
    // Differs from the 0 the tool starts with, so a store step that left the cursor alone would
    // show up as a mismatch.
    int cursorIndex = -1;
    StoreStartResults(analyzer, *record, cursorIndex);
    expectSameSection(st.lines[0], *record, SectionStart);
    EXPECT_EQ(st.lines[0]["cursorIndex"].toInt(), cursorIndex);
    EXPECT_EQ(static_cast<float>(st.lines[0]["preheatTime"].toDouble()), PreheatTime(*record));
}

TEST_F(AnalyzeTool, ThreadsChangeNothing)
{
    // Enough frames for several rounds of every thread, so that the smoothing of Vrms, Arms and
    // Power carries over from round to round and from thread to thread.
    FrameSynth synth;
    // The kind comes first in the list, so a list has one entry more than it has frames.
    QStringList inputs{"input"};
    QStringList starts{"start"};
    for (int i = 0; i < 300; ++i) {
        QByteArray frame(kInputFrameBytes, '\0');
        synth.inputFrame(reinterpret_cast<std::uint8_t *>(frame.data()));
        inputs << frameFile(qPrintable(QStringLiteral("in%1.bin").arg(i)), frame);
        if (i < 40) {
            QByteArray start(kStartFrameBytes, '\0');
            synth.startFrame(reinterpret_cast<std::uint8_t *>(start.data()));
            starts << frameFile(qPrintable(QStringLiteral("st%1.bin").arg(i)), start);
        }
    }
    for (const QStringList &frames : {inputs, starts}) {
        const Result one = run(withDat(frames) << "--jobs"
                                               << "1");
        ASSERT_EQ(one.exitCode, 0) << one.err.constData();
        ASSERT_EQ(one.lines.size(), frames.size() - 1);
        // These are upper limits: the tool starts one thread per 16 frames at most. The 300 input
        // frames thus run on 2, 5 and 18 threads, and the 40 start frames on 2 each time.
        // Comparing the raw bytes covers the order of the lines too.
        for (const char *jobs : {"2", "5", "64"}) {
            const Result many = run(withDat(frames) << "--jobs" << jobs);
            EXPECT_EQ(many.out, one.out) << frames[0].toStdString() << " with " << jobs << " threads";
        }
    }
    // The averaging did go on: the last reading is not the last frame's own.
    const QJsonObject last = run(withDat({"input", inputs.last()})).lines.value(0);
    // Guards the comparison above: if no smoothing took place, equal output would say nothing
    // about the order in which threads apply it.
    EXPECT_NE(run(withDat(inputs)).lines.last()["Vrms"].toDouble(), last["Vrms"].toDouble());
}

TEST_F(AnalyzeTool, ThdMethodOption)
{
    // The voltage half is flat here and is then overwritten with a square wave, 128 samples high
    // and 128 low.
    QByteArray square = inputFrame(0, 210);
    for (int i = 0; i < 256; ++i)
        putWord(square, 2 * i, 2048 + (i < 128 ? 400 : -400));
    const QString path = frameFile("square.bin", square);
    struct Case {
        const char *option;
        // Both figures describe the same wave, once relative to the fundamental (IEC) and once to
        // the total (CSA): 0.471 / sqrt(1 + 0.471 * 0.471) = 0.426.
        double thd;
    };
    // The method is whatever text the settings hold: only the exact "IEC" is IEC.
    const Case cases[] = {{nullptr, 0.471}, {"IEC", 0.471}, {"CSA", 0.426},
                          {"iec", 0.426},   {"XYZ", 0.426}, {"", 0.426}};
    for (const Case &c : cases) {
        QStringList args = withDat({"input", path});
        // A null option leaves --thd out and tests the default, whereas "" is passed on as a real,
        // empty method text.
        if (c.option)
            args << "--thd" << c.option;
        Result r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        ASSERT_EQ(r.lines.size(), 1);
        EXPECT_NEAR(r.lines[0]["Vthd"].toDouble(), c.thd, 0.002) << (c.option ? c.option : "default");
    }
}

TEST_F(AnalyzeTool, OtherKinds)
{
    // Eight waves of 300 words take 4800 bytes; six single words follow, 4812 bytes in all.
    QByteArray output(4812, '\0');
    for (int c = 0; c < 8; ++c)
        for (int j = 0; j < 300; ++j)
            putWord(output, 600 * c + 2 * j, 2048 + (c < 2 ? 700 : 420));
    putWord(output, 4800, 2048 + 500);
    putWord(output, 4802, 2048 + 300);
    putWord(output, 4804, 2048 + 300);
    putWord(output, 4806, 2048 + 500);
    putWord(output, 4808, 4500);
    putWord(output, 4810, 2048 + 280);

    // Channel 2 switches on at sample 150 and the other three at sample 20; the gap between the
    // two is the preheat time.
    QByteArray start(4000, '\0');
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 500; ++i)
            putWord(start, 1000 * ch + 2 * i, 2048 + (ch == 2 ? (i >= 150 ? 300 : 0) : (i >= 20 ? 200 : 0)));
    // One higher sample, number 160 of channel 2, gives the peak search a single right answer.
    putWord(start, 2000 + 2 * 160, 2048 + 400);

    QByteArray inStart(2100, '\0');
    for (int i = 0; i < 525; ++i) {
        putWord(inStart, 2 * i, 2048);
        putWord(inStart, 1050 + 2 * i, 2048);
    }
    // The voltage peak points downwards, yet 320 V is expected: the search goes by distance from
    // the centre.
    putWord(inStart, 2 * 77, 2048 - 1280);
    putWord(inStart, 1050 + 2 * 293, 2048 + 1000);

    Result out = run(withDat({"output", frameFile("out.bin", output)}));
    ASSERT_EQ(out.exitCode, 0) << out.err.constData();
    ASSERT_EQ(out.lines.size(), 1);
    // 500 counts * 0.2 = 100 V; likewise 300 * 0.001 = 0.3 A and 280 * 0.1 = 28 W.
    EXPECT_NEAR(out.lines[0]["Vlrms"].toDouble(), 100.0, 1e-3);
    EXPECT_NEAR(out.lines[0]["Alrms"].toDouble(), 0.3, 1e-5);
    EXPECT_NEAR(out.lines[0]["Pout"].toDouble(), 28.0, 1e-3);
    EXPECT_NEAR(out.lines[0]["oscFreq"].toDouble(), 45.0, 1e-4);
    // Waves are kept as counts with the centre taken off, not scaled by a gain: 2748 - 2048 = 700.
    EXPECT_EQ(out.lines[0]["lampVoltageWaveA"].toArray()[0].toInt(), 700);
    EXPECT_EQ(out.lines[0]["cathodeCurrentWaveB"].toArray().size(), 300);
    EXPECT_EQ(out.lines[0].size(), 27);

    Result st = run(withDat({"start", frameFile("start.bin", start)}));
    ASSERT_EQ(st.exitCode, 0) << st.err.constData();
    ASSERT_EQ(st.lines.size(), 1);
    EXPECT_NEAR(st.lines[0]["startAlPeak"].toDouble(), 0.4, 1e-6);
    // Samples lie 0.01 apart, so the peak at sample 160 is at 1.6 and the preheat time is (150 -
    // 20) * 0.01 = 1.3.
    EXPECT_NEAR(st.lines[0]["startAlPeakTime"].toDouble(), 1.6, 1e-6);
    EXPECT_EQ(st.lines[0]["cursorIndex"].toInt(), 160);
    EXPECT_NEAR(st.lines[0]["preheatTime"].toDouble(), 1.3, 1e-6);
    EXPECT_EQ(st.lines[0]["startVlWave"].toArray().size(), 500);

    Result is = run(withDat({"input-start", frameFile("instart.bin", inStart)}));
    ASSERT_EQ(is.exitCode, 0) << is.err.constData();
    ASSERT_EQ(is.lines.size(), 1);
    EXPECT_NEAR(is.lines[0]["inStartVp"].toDouble(), 320.0, 1e-4);
    // On this time scale 293 samples make 25, so sample 77 lies at about 6.57.
    EXPECT_NEAR(is.lines[0]["inStartVpTime"].toDouble(), 77 * 25.0 / 293, 1e-5);
    EXPECT_NEAR(is.lines[0]["inStartAp"].toDouble(), 10.0, 1e-4);
    EXPECT_NEAR(is.lines[0]["inStartApTime"].toDouble(), 25.0, 1e-5);
    // The cursor goes to the current peak at sample 293, not to the voltage peak at 77.
    EXPECT_EQ(is.lines[0]["cursorIndex"].toInt(), 293);
    EXPECT_EQ(is.lines[0]["inStartCurrentWave"].toArray().size(), 525);
}

TEST_F(AnalyzeTool, ErrorsExitWithTwo)
{
    // One byte short of an input frame. It is passed after a good file below, which shows that the
    // good one is not printed either.
    const QString shortInput = frameFile("short.bin", QByteArray(1029, '\0'));
    const QString fullInput = frameFile("full.bin", inputFrame(1244, 210));
    struct Case {
        QStringList args;
        QStringList mustName; // texts the one-line error must carry
    };
    // A whole input frame has 1030 bytes, fewer than any other kind needs, so it serves as the
    // short file for those. "2x" begins with a valid number and must still be refused for what
    // follows it.
    const Case cases[] = {
        {withDat({"input", fullInput, shortInput}), {shortInput, "1029", "1030"}},
        {withDat({"output", fullInput}), {fullInput, "1030", "4812"}},
        {withDat({"start", fullInput}), {fullInput, "1030", "4000"}},
        {withDat({"input-start", fullInput}), {fullInput, "1030", "2100"}},
        {withDat({"harmonics", fullInput}), {"harmonics"}},
        {withDat({"input", frames.filePath("missing.bin")}), {"missing.bin"}},
        {withDat({"input"}), {}},
        {withDat({"input", fullInput, "--jobs", "0"}), {"--jobs", "'0'"}},
        {withDat({"input", fullInput, "--jobs", "2x"}), {"--jobs", "'2x'"}},
    };
    for (const Case &c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        // Nothing is analyzed when any argument is bad.
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
        // The first line alone is searched, so a message spread over several lines would fail.
        const QString firstLine = QString::fromLocal8Bit(r.err).section('\n', 0, 0);
        for (const QString &text : c.mustName)
            EXPECT_TRUE(firstLine.contains(text))
                << firstLine.toStdString() << " lacks " << text.toStdString();
    }
}

TEST_F(AnalyzeTool, AFullDiskIsAFailure)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // run() is not used because it captures the output; here the output has to go to the device,
    // which refuses every write for lack of space.
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(testsupport::binDir() + QStringLiteral("orvalt-analyze"),
                  withDat({"input", frameFile("a.bin", inputFrame(1244, 210))}));
    ASSERT_TRUE(process.waitForFinished(10000));
    // Code 1 tells a failed write from the 2 of a bad argument. It is the same whether the write
    // or the final flush fails.
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("No space left on device"));
}

TEST_F(AnalyzeTool, MissingCalibrationIsReportedAndAnalysisGoesOn)
{
    QTemporaryDir empty;
    // withDat() would name the folder that does hold the files, so the empty one is passed
    // directly.
    Result r = run({"input", frameFile("a.bin", inputFrame(1244, 210)), "--dat", empty.path()});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_TRUE(r.err.contains("File\"DAT1.DAT\"can't be found"));
    // Without gains nothing is measured: the replacement values come out.
    EXPECT_NEAR(r.lines[0]["Vrms"].toDouble(), 0.01, 1e-7);
}

TEST_F(AnalyzeTool, DecimalPointWhateverTheLocale)
{
    // A user locale with a decimal comma, built for the test: the calibration must read the same
    // and the JSON must stay JSON.
    QTemporaryDir locales;
    const QString localedef = QStandardPaths::findExecutable("localedef");
    if (localedef.isEmpty() || QProcess::execute(localedef, {"-i", "de_DE", "-f", "ISO-8859-1",
                                                             locales.filePath("de_DE.ISO-8859-1")}) != 0)
        GTEST_SKIP() << "no locale with a decimal comma can be built";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LOCPATH makes glibc look in the temporary folder, and LC_ALL overrides any other locale
    // variable the tests were started with.
    env.insert("LOCPATH", locales.path());
    env.insert("LC_ALL", "de_DE.ISO-8859-1");
    Result r = run(withDat({"input", frameFile("a.bin", inputFrame(1244, 210))}), env);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(r.lines.size(), 1) << r.out.left(200).constData();
    // A reader that expected a comma would stop at the point and take the gain 0.25 as 0, far from
    // this value. A comma in the output would already fail the JSON check in run().
    EXPECT_NEAR(r.lines[0]["Vrms"].toDouble(), 219.9, 0.1);
    EXPECT_NEAR(r.lines[0]["Arms"].toDouble(), 0.1485, 0.001);
}

TEST_F(AnalyzeTool, ShippedCalibrationIsTheDefault)
{
    // The tool sits beside the shipped files; with them this frame reads 220 V and 0.148 A.
    Result r = run({"input", frameFile("a.bin", inputFrame(1244, 210))});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_NEAR(r.lines[0]["Vrms"].toDouble(), 219.9, 0.1);
    // 210 counts * 0.001 A is a peak of 0.21 A, and 0.21 / sqrt(2) = 0.1485.
    EXPECT_NEAR(r.lines[0]["Arms"].toDouble(), 0.1485, 0.001);
}

} // namespace
