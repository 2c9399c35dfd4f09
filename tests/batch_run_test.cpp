// Batch runs: the window's test commands without a window, against the simulated mainframe on a
// pseudo-terminal; in this process through BatchRun, and as `orvalt --batch` against orvalt-sim.
#include "analysis/InputAnalyzer.h"
#include "batch/BatchRun.h"
#include "control/TestKinds.h"
#include "history/ResultsHistory.h"
#include "limits/LimitsStore.h"
#include "platform/Language.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "platform/TermiosSerialPort.h"
#include "record/DocumentFile.h"
#include "record/RecordFields.h"
#include "sim/PtyServer.h"
#include "tests/app_process.h"
#include "tests/support/HistoryBackend.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TestSupport.h"
#include "trust/GoldenUnit.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Options shared by the in-process runs: pacing is off, and the simulated operator works the
// switch 20 ms after a prompt, so a run takes little time. Callers vary the fault and the ballast,
// and with the defaults a run meets a healthy unit and no fault.
SimOptions fastSim(SimFault fault = SimFault::None, BallastKind ballast = BallastKind::Healthy)
{
    SimOptions options;
    options.paced = false;
    options.fault = fault;
    options.markerDelayMs = 20;
    options.scenario.ballast = ballast;
    return options;
}

// A section of a JSON export read back into a record's fields, bit for bit for every float: false
// when a field is missing, has another length or the object holds a member the record lacks.
bool readSection(const QJsonObject &object, SectionFlags section, TestRecord &into)
{
    // Comparing the counts first is what catches surplus members. With equal counts, an unknown
    // member means that a known one is missing, and the lookup by name below then fails on it.
    const auto fields = SectionFields(section);
    if (object.size() != qsizetype(fields.size()))
        return false;
    for (const RecordField &f : fields) {
        const QJsonValue v = object.value(QLatin1String(f.name));
        // A single value is wrapped in an array of one, so scalars and arrays share the loop
        // below. A missing array field becomes an empty array and fails the length check.
        const QJsonArray values = f.isArray ? v.toArray() : QJsonArray{v};
        // A field offers either floats or integers, and the accessor that is not set tests false.
        // The same test picks the branch when values are stored below and when they are compared
        // in sameSection().
        const std::size_t length = f.floats ? f.floats(into).size() : f.integers(into).size();
        if (std::size_t(values.size()) != length)
            return false;
        for (std::size_t i = 0; i < length; ++i) {
            const QJsonValue item = values[qsizetype(i)];
            if (!item.isDouble())
                return false;
            // The accessors give read-only views, but the record passed in is not const, so
            // writing through the cast is allowed. A float widened to double and narrowed again is
            // unchanged, so any difference found later comes from the JSON text.
            if (f.floats)
                const_cast<float *>(f.floats(into).data())[i] = float(item.toDouble());
            else
                const_cast<std::int32_t *>(f.integers(into).data())[i] = std::int32_t(item.toInteger());
        }
    }
    return true;
}

// The fields of one section of two records, bit for bit; the first that differs is named.
::testing::AssertionResult sameSection(const TestRecord &a, const TestRecord &b, SectionFlags section)
{
    for (const RecordField &f : SectionFields(section)) {
        const std::size_t length = f.floats ? f.floats(a).size() : f.integers(a).size();
        for (std::size_t i = 0; i < length; ++i) {
            // Comparing bit patterns is stricter than ==: 0.0 and -0.0 count as different, and a
            // NaN equals another with the same bits.
            const bool same = f.floats ? std::bit_cast<std::uint32_t>(f.floats(a)[i]) ==
                                             std::bit_cast<std::uint32_t>(f.floats(b)[i])
                                       : f.integers(a)[i] == f.integers(b)[i];
            if (!same)
                return ::testing::AssertionFailure() << f.name << "[" << i << "]";
        }
    }
    return ::testing::AssertionSuccess();
}

// The sections of a test's "results" object compared with a record: exactly the sections given,
// each field equal to the record's.
::testing::AssertionResult resultsAre(const QJsonObject &results, const TestRecord &record,
                                      std::uint8_t sections)
{
    // Counts the sections asked for, so that the size check at the end can reject an object with
    // further sections in it. A section that is missing altogether is caught earlier, as it reads
    // as an empty object.
    int expected = 0;
    for (const RecordSection &s : RecordSections()) {
        if (!(sections & s.flag))
            continue;
        ++expected;
        // A fresh zeroed record for each section, so nothing read for one section can make up for
        // a gap in another.
        auto back = std::make_unique<TestRecord>();
        if (!readSection(results.value(QLatin1String(s.name)).toObject(), s.flag, *back))
            return ::testing::AssertionFailure() << s.name << " is not the record's section";
        if (auto same = sameSection(*back, record, s.flag); !same)
            return same << " of " << s.name;
    }
    if (results.size() != expected)
        return ::testing::AssertionFailure() << results.size() << " sections, not " << expected;
    return ::testing::AssertionSuccess();
}

// Only the power factor gets a limit, so a test that measures no input has nothing of this profile
// to be judged by.
LimitProfiles t8Limits()
{
    LimitProfiles set;
    LimitProfile t8;
    t8.type = QStringLiteral("T8-36W");
    t8.limit(LimitQuantity::PowerFactor).min = 0.9;
    set.profiles.push_back(t8);
    return set;
}

TEST(BatchTests, EveryKindOfTheCatalogueRunsAloneByItsNameBesideTheCombinedTests)
{
    QStringList names;
    // The names are taken from the catalogue itself, so a kind added there is covered here at
    // once. The two combined tests are appended last, which is why they are looked for at the end
    // of the parsed list.
    for (const TestKind &kind : TestKinds())
        names << QString::fromLatin1(kind.name);
    names << QStringLiteral("io") << QStringLiteral("full");
    std::vector<BatchTest> tests;
    QString error;
    ASSERT_TRUE(ParseBatchTests(names.join(','), &tests, &error)) << error.toStdString();
    ASSERT_EQ(tests.size(), TestKinds().size() + 2);
    for (std::size_t i = 0; i < TestKinds().size(); ++i)
        EXPECT_EQ(tests[i], TestKinds()[i].command) << TestKinds()[i].name;
    EXPECT_EQ(tests[tests.size() - 2], Cmd::TestInputOutput);
    EXPECT_EQ(tests.back(), Cmd::TestFull);
    // The way back: the name of each parsed command must be the very word it was parsed from.
    for (std::size_t i = 0; i < tests.size(); ++i)
        EXPECT_EQ(BatchTestName(tests[i]), names[qsizetype(i)]);
    // An unknown name is refused with every name the run knows.
    const int wasEnglish = g_english;
    g_english = 1;
    // One letter more than a real name, so a parser that matched by prefix would wrongly take it
    // for "input".
    EXPECT_FALSE(ParseBatchTests(QStringLiteral("inputs"), &tests, &error));
    EXPECT_EQ(error.toStdString(), "Unknown test \"inputs\" for --batch: the tests are " +
                                       names.join(QStringLiteral(", ")).toStdString() + ".");
    g_english = wasEnglish;
}

TEST(BatchProduct, EachKeySetsItsOwnFieldOnly)
{
    // The untouched record is the yardstick for both parts of the test: what a single assignment
    // changes, and that a refused one changes nothing.
    const ProductRecord before;
    const struct {
        const char *assignment;
        // Lambdas without captures convert to plain function pointers, so each row carries its own
        // check. The rows also fix the parsing rules: the key ignores case, the text is split at
        // the first "=" only ("a=b" stays whole), blanks, commas and quotes in a text are kept,
        // and a number may have a blank before it.
        void (*expect)(const ProductRecord &);
    } cases[] = {
        {"type=T8 36W, \"2x\"", [](const ProductRecord &p) { EXPECT_EQ(p.type, "T8 36W, \"2x\""); }},
        {"number= 999999999", [](const ProductRecord &p) { EXPECT_EQ(p.number, 999999999); }},
        {"Manufacturer=a=b", [](const ProductRecord &p) { EXPECT_EQ(p.manufacturer, "a=b"); }},
        {"temperature=", [](const ProductRecord &p) { EXPECT_EQ(p.temperature, ""); }},
        {"humidity=60", [](const ProductRecord &p) { EXPECT_EQ(p.humidity, "60"); }},
        {"inspector=张三丰",
         [](const ProductRecord &p) { EXPECT_EQ(p.inspector, QStringLiteral("张三丰")); }},
        {"checker=0123456789", [](const ProductRecord &p) { EXPECT_EQ(p.checker, "0123456789"); }},
        {"printnames=1", [](const ProductRecord &p) { EXPECT_EQ(p.printNames, 1); }},
    };
    // One row for each known key: a new product key without a row here makes the test fail.
    ASSERT_EQ(std::size(cases), std::size_t(ProductKeys().size()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.assignment);
        ProductRecord p;
        QString error;
        ASSERT_TRUE(ApplyProductAssignment(p, QString::fromUtf8(c.assignment), &error))
            << error.toStdString();
        c.expect(p);
        // Nothing else moved.
        int changed = 0;
        changed += p.type != before.type;
        changed += p.number != before.number;
        changed += p.manufacturer != before.manufacturer;
        changed += p.temperature != before.temperature;
        changed += p.humidity != before.humidity;
        changed += p.inspector != before.inspector;
        changed += p.checker != before.checker;
        changed += p.printNames != before.printNames;
        EXPECT_EQ(changed, 1);
    }
    // A refused value leaves the record as it was.
    ProductRecord p;
    QString error;
    // One above the 999999999 that the table has accepted, so the two together mark the upper end
    // of the range.
    EXPECT_FALSE(ApplyProductAssignment(p, QStringLiteral("number=1000000000"), &error));
    EXPECT_TRUE(SameProductFields(p, before));
}

// A batch run in this process: the program beside its calibration files, the simulated
// mainframe on a pseudo-terminal on COM1, settings in memory, a limits file and a SQLite history
// in a folder of the test's own.
struct BatchBench {
    // Installs the same kind of global hooks as the window would need, but without a window. They
    // must be in place before run(), since the batch run is handed only the request, the port name
    // and the history. A timeScale below 1 shortens the time-outs of the serial port.
    explicit BatchBench(const SimOptions &options = fastSim(), double timeScale = 1.0)
    {
        previousAppDir = g_appDir;
        g_appDir = testsupport::binDir();
        setSettingsStore(&settings);
        setLimitsStore(&limits);
        server = std::make_unique<PtyServer>(options);
        started = server->start();
        setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server->slavePath()));
        // The scale is captured by value, because the factory is called long after the constructor
        // has returned.
        setSerialPortFactory([timeScale] { return std::make_unique<TermiosSerialPort>(timeScale); });
        ResetSmoothing();
        ResultsHistory::Options historyOptions;
        historyOptions.settings.dataFolder = dir.filePath(QStringLiteral("data"));
        history = std::make_unique<ResultsHistory>(historyOptions);
    }
    // The batch run holds a plain pointer to the history, so it goes first. Both are released by
    // hand, before the global stores and the port factory are taken away, because the members
    // would otherwise outlive those hooks.
    ~BatchBench()
    {
        batch.reset();
        history.reset();
        setSerialPortFactory(nullptr);
        clearPortOverrides();
        setLimitsStore(nullptr);
        setSettingsStore(nullptr);
        g_appDir = previousAppDir;
        g_english = 0;
    }
    // Each call makes a new BatchRun and drops the one before, while the latest stays alive so
    // that a test can look at its results, state and JSON. Before the first call batch is null and
    // must not be used.
    int run(const BatchRequest &request)
    {
        batch = std::make_unique<BatchRun>(request, QStringLiteral("COM1"), history.get());
        return batch->run();
    }
    // The status has to be passed in because it becomes the exitStatus of the JSON.
    QJsonObject json(int status) const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(batch->json(status))).object();
    }
    // Waits for pending writes, then reads the database with a query of its own instead of asking
    // the history for its rows. The columns go into the SELECT as they are, and the order is that
    // of recording.
    std::vector<QVariantList> rows(const QString &columns)
    {
        EXPECT_TRUE(history->waitUntilIdle(20000));
        // The history's file is made with its first row.
        if (!QFileInfo::exists(history->settings().sqlitePath()))
            return {};
        HistoryBackend probe;
        probe.settings = history->settings();
        return probe.rows(QStringLiteral("SELECT %1 FROM results ORDER BY recorded_at").arg(columns));
    }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    // Declared first, so that limits can take its path from it and the folder outlasts the stores
    // and the history that keep files there.
    QTemporaryDir dir;
    QString previousAppDir;
    MemorySettingsStore settings;
    LimitsStore limits{dir.filePath(QStringLiteral("Orvalt-limits.json"))};
    std::unique_ptr<PtyServer> server;
    std::unique_ptr<ResultsHistory> history;
    std::unique_ptr<BatchRun> batch;
    bool started = false;
};

TEST(BatchRun, EveryKindOfTestCompletesAndItsJsonIsTheRecord)
{
    // The last column lists the history rows a test leaves: one for each step and not one per
    // test. "io" gives two and "full" three, so these six tests make 1 + 1 + 1 + 1 + 2 + 3 = 9
    // rows. For "full" the order is start, output, input.
    const struct {
        BatchTest test;
        const char *kind;
        std::uint8_t sections;
        std::vector<const char *> rows;
    } cases[] = {
        {Cmd::TestInput, "input", SectionInput, {"input"}},
        {Cmd::TestOutput, "output", SectionOutput, {"output"}},
        {Cmd::TestStart, "start", SectionStart, {"start"}},
        {Cmd::TestInputStart, "input-start", SectionInputStart, {"input-start"}},
        {Cmd::TestInputOutput, "io", SectionInput | SectionOutput, {"input", "output"}},
        {Cmd::TestFull, "full", SectionStart | SectionOutput | SectionInput, {"start", "output", "input"}},
    };
    BatchBench bench;
    ASSERT_TRUE(bench.started);
    // The product record of the window's settings, with two fields of this run's own.
    bench.settings.writeText("INI", "Manufacturer", QStringLiteral("华光"));
    bench.settings.writeText("INI", "Type", QStringLiteral("T5-14W"));
    bench.settings.writeInt("INI", "Number", 41);
    BatchRequest request;
    for (const auto &c : cases)
        request.tests.push_back(c.test);
    // The assignments are laid over the stored record: the type replaces the stored T5-14W, while
    // the manufacturer and the number 41 show through from the settings.
    request.product = {QStringLiteral("type=T8-36W"), QStringLiteral("checker=李四"),
                       QStringLiteral("printNames=1")};

    // The start tests ask first: answered yes, or they would not have run.
    ASSERT_EQ(bench.run(request), BatchSucceeded);
    const QJsonObject json = bench.json(BatchSucceeded);
    const QJsonObject product = json["product"].toObject();
    EXPECT_EQ(product["type"].toString(), "T8-36W");
    EXPECT_EQ(product["manufacturer"].toString(), QStringLiteral("华光"));
    EXPECT_EQ(product["number"].toInt(), 41);
    EXPECT_EQ(product["checker"].toString(), QStringLiteral("李四"));
    EXPECT_EQ(product["printNames"].toInt(), 1);
    EXPECT_EQ(json["exitStatus"].toInt(), 0);
    // The request names no file to save, so the JSON has a null here and not an empty text.
    EXPECT_TRUE(json["document"].isNull());

    const QJsonArray tests = json["tests"].toArray();
    ASSERT_EQ(tests.size(), qsizetype(std::size(cases)));
    std::vector<QString> kinds;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].kind);
        // Results stand in the order of the request, so one index serves the case, the result and
        // the JSON entry.
        const BatchTestResult &result = bench.batch->results()[i];
        const QJsonObject test = tests[qsizetype(i)].toObject();
        EXPECT_EQ(result.status, BatchTestStatus::Completed);
        EXPECT_EQ(result.sections, cases[i].sections);
        EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join('\n').toStdString();
        EXPECT_EQ(test["kind"].toString(), cases[i].kind);
        EXPECT_EQ(test["status"].toString(), "completed");
        // The harmonic check of the default profile judges the input; nothing else has a limit.
        EXPECT_EQ(test["verdict"].toString(),
                  (cases[i].sections & SectionInput) ? QStringLiteral("PASS") : QString());
        // Compared with the record kept for this very test. The run's shared record will not do,
        // as later tests measure some sections again: the input is taken by "input", "io" and
        // "full".
        EXPECT_TRUE(resultsAre(test["results"].toObject(), *result.record, cases[i].sections));
        for (const char *kind : cases[i].rows)
            kinds.push_back(QLatin1String(kind));
    }
    // The last test leaves the record as its JSON has it.
    EXPECT_TRUE(resultsAre(tests.last()["results"].toObject(), bench.batch->state().record,
                           SectionStart | SectionOutput | SectionInput));

    // One history row per completed step, as the window makes them.
    const auto rows = bench.rows("kind, product_type, product_number, manufacturer, port, device");
    // Compares the nine step names gathered above, so both a missing and a doubled row are
    // noticed.
    ASSERT_EQ(rows.size(), kinds.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0].toString(), kinds[i]) << i;
        EXPECT_EQ(rows[i][1].toString(), "T8-36W");
        EXPECT_EQ(rows[i][2].toInt(), 41);
        EXPECT_EQ(rows[i][3].toString(), QStringLiteral("华光"));
        EXPECT_EQ(rows[i][4].toString(), "COM1");
        EXPECT_EQ(rows[i][5].toString(), QString::fromStdString(bench.server->slavePath()));
    }
    // A batch run keeps the stored settings as they were.
    EXPECT_EQ(bench.settings.readText("INI", "Type", QString()), "T5-14W");
}

TEST(BatchRun, AFailedTestEndsTheRunWithItsBoxAndStatusOne)
{
    // A case names the fault, the tests to run and the index of the one that fails.
    // completedSections and rows tell what survives: a combined test can fail as a whole while an
    // earlier step of it has already been measured and recorded.
    struct Case {
        const char *name;
        SimOptions sim;
        const char *missing; // a calibration file the program folder lacks
        std::vector<BatchTest> tests;
        std::size_t failedAt;
        const char *says;
        std::uint8_t completedSections; // the failed test's steps before the failure
        std::vector<const char *> rows;
    };
    SimOptions outputStops = fastSim(SimFault::DataStops);
    outputStops.stopAfter = 2000; // past the input frame, inside the output frame
    // The failures strike at different depths. In the first two cases the first test already
    // fails, so nothing is recorded. In "analysis" the second test lacks its calibration file
    // after the input test has passed. In "second step" the input half of "io" is complete when
    // the data stops, so its section and its row remain although the test counts as failed.
    const Case cases[] = {
        {"link check",
         fastSim(SimFault::NoAnswer),
         nullptr,
         {Cmd::TestInput, Cmd::TestOutput},
         0,
         "Can't get touch with Orvalt mainframe! Please Check:\n1.The power supply of Orvalt mainframe ;",
         0,
         {}},
        {"no acknowledge",
         fastSim(SimFault::NoAcknowledge),
         nullptr,
         {Cmd::TestInput, Cmd::TestOutput},
         0,
         "Communication Failure! Please check:\n1.the communication cable,",
         0,
         {}},
        {"analysis",
         fastSim(),
         "dat2.dat",
         {Cmd::TestInput, Cmd::TestOutput, Cmd::TestStart},
         1,
         "File\"DAT2.DAT\"can't be found！",
         0,
         {"input"}},
        {"second step",
         outputStops,
         nullptr,
         {Cmd::TestInputOutput, Cmd::TestStart},
         0,
         "Communication Failure! Please check:\n1.the communication cable,",
         SectionInput,
         {"input"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Time-outs at a tenth of the real ones.
        BatchBench bench(c.sim, 0.1);
        ASSERT_TRUE(bench.started);
        QTemporaryDir program;
        // Builds a program folder holding the calibration files but for the one the case leaves
        // out. The copies are made afresh for each case, so the real folder is never touched.
        for (const char *name : {"dat1.dat", "dat2.dat", "dat3.dat"}) {
            if (!c.missing || std::string(name) != c.missing)
                QFile::copy(testsupport::binDir() + name, program.filePath(name));
        }
        // Must come after the bench, whose constructor points g_appDir at the real program folder.
        // File names are appended directly, hence the slash at the end. The bench's destructor
        // restores the earlier value.
        g_appDir = program.path() + '/';
        // The expected messages are in English. The bench's destructor sets the language back.
        g_english = 1;
        BatchRequest request;
        request.tests = c.tests;
        request.savePath = bench.path("unit.vlk");
        request.jsonPath = bench.path("unit.json");
        EXPECT_EQ(bench.run(request), BatchTestFailed);

        // The tests before the failed one completed, none after it ran; the JSON says the same.
        const auto &results = bench.batch->results();
        const QJsonObject json = QJsonDocument::fromJson(testsupport::readFile(request.jsonPath)).object();
        const QJsonArray tests = json["tests"].toArray();
        ASSERT_EQ(tests.size(), qsizetype(results.size()));
        for (std::size_t i = 0; i < results.size(); ++i) {
            // The expected status follows from the position alone. With failedAt 1 and three
            // tests, as in "analysis", the list reads completed, failed, not-run.
            const auto [status, name] = i < c.failedAt    ? std::pair(BatchTestStatus::Completed, "completed")
                                        : i == c.failedAt ? std::pair(BatchTestStatus::Failed, "failed")
                                                          : std::pair(BatchTestStatus::NotRun, "not-run");
            EXPECT_EQ(results[i].status, status) << i;
            EXPECT_EQ(tests[qsizetype(i)]["status"].toString(), name) << i;
        }
        const BatchTestResult &failed = results[c.failedAt];
        const QJsonObject test = tests[qsizetype(c.failedAt)].toObject();
        EXPECT_TRUE(failed.messages.join('\n').contains(QString::fromUtf8(c.says)))
            << failed.messages.join('\n').toStdString();
        EXPECT_TRUE(test["messages"].toArray().first().toString().contains(QString::fromUtf8(c.says)));
        // A test that did not finish gets no verdict, not even when its input step was measured in
        // full.
        EXPECT_FALSE(failed.verdict);
        EXPECT_TRUE(test["verdict"].isNull());
        EXPECT_EQ(failed.sections, c.completedSections);
        // Here the run's own record can serve for the comparison, since no test after the failed
        // one has run to change it.
        EXPECT_TRUE(resultsAre(test["results"].toObject(), bench.batch->state().record, c.completedSections));
        EXPECT_EQ(json["exitStatus"].toInt(), BatchTestFailed);

        // The document of an incomplete run is not written; the steps that completed are in the
        // history all the same.
        EXPECT_TRUE(json["document"].isNull());
        // The JSON file was written and has just been read, so only the document is held back when
        // a run is incomplete.
        EXPECT_FALSE(QFileInfo::exists(request.savePath));
        const auto rows = bench.rows("kind");
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i][0].toString(), c.rows[i]);
    }
}

TEST(BatchRun, APoorBallastFailsItsLimitsWithStatusThreeAndTheRunGoesOn)
{
    for (BallastKind ballast : {BallastKind::Healthy, BallastKind::Poor}) {
        const bool poor = ballast == BallastKind::Poor;
        SCOPED_TRACE(poor ? "poor" : "healthy");
        BatchBench bench(fastSim(SimFault::None, ballast));
        ASSERT_TRUE(bench.started);
        QString reason;
        ASSERT_TRUE(bench.limits.save(t8Limits(), &reason)) << reason.toStdString();
        BatchRequest request;
        request.tests = {Cmd::TestInput, Cmd::TestOutput};
        // Lower case again: the profile is found all the same, and the verdict reports the
        // profile's own spelling, T8-36W.
        request.product = {QStringLiteral("type=t8-36w")};
        request.savePath = bench.path("unit.vlk");
        const int status = bench.run(request);
        // Both tests complete in either case. The status differs only because a verdict failed,
        // which keeps a bad unit (3) apart from a test that could not be carried out (1).
        EXPECT_EQ(status, poor ? BatchLimitsFailed : BatchSucceeded);

        const auto &results = bench.batch->results();
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].status, BatchTestStatus::Completed);
        ASSERT_TRUE(results[0].verdict);
        EXPECT_EQ(results[0].verdict->profileType, "T8-36W");
        // The summary in the JSON leaves out the profile's name, unlike the texts shown to an
        // operator, such as "PASS (T8-36W)".
        const QString summary = bench.json(status)["tests"].toArray().at(0)["verdict"].toString();
        if (poor)
            EXPECT_TRUE(summary.startsWith("FAIL: PF 0.60 < 0.90; H3 90.")) << summary.toStdString();
        else
            EXPECT_EQ(summary, "PASS");
        // The output test after the failed verdict still runs, and the measured unit is saved.
        EXPECT_EQ(results[1].status, BatchTestStatus::Completed);
        EXPECT_TRUE(QFileInfo::exists(request.savePath));
        // The history rows carry the verdicts, as the window's do.
        const auto rows = bench.rows("kind, verdict");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][0].toString(), "input");
        EXPECT_EQ(rows[0][1].toString(), summary);
        EXPECT_EQ(rows[1][0].toString(), "output");
        // The output test has no limit in this profile, so its row holds an empty verdict and not
        // a PASS.
        EXPECT_EQ(rows[1][1].toString(), QString());
    }
}

TEST(BatchRun, TheSavedDocumentReadsBackAndItsPathLandsInTheHistoryRows)
{
    BatchBench bench;
    ASSERT_TRUE(bench.started);
    BatchRequest request;
    // Together the three tests touch all four sections, and "io" alone brings two steps, so three
    // tests lead to four history rows.
    request.tests = {Cmd::TestInputOutput, Cmd::TestInputStart, Cmd::TestStart};
    request.product = {QStringLiteral("type=YZ36RR, \"T8\""), QStringLiteral("inspector=张三"),
                       QStringLiteral("number=7")};
    // Without its suffix, as Save As takes a name.
    request.savePath = bench.path("unit 7");
    ASSERT_EQ(bench.run(request), BatchSucceeded);
    const QString saved = bench.path("unit 7.vlk");
    // The JSON gives the name that was really written, with the suffix added.
    EXPECT_EQ(bench.json(0)["document"].toString(), saved);

    ProductRecord product;
    auto back = std::make_unique<TestRecord>();
    QString reason;
    ASSERT_TRUE(DocumentFile::load(saved, product, *back, &reason)) << reason.toStdString();
    const ViewState &state = bench.batch->state();
    EXPECT_TRUE(SameProductFields(product, state.product));
    // A comma and quotes are the characters most likely to be damaged by a text format, so this
    // type is checked literally and not only against the state.
    EXPECT_EQ(product.type, "YZ36RR, \"T8\"");
    // A document never keeps the input-start results.
    EXPECT_EQ(back->sectionFlags, SectionInput | SectionOutput | SectionStart);
    for (SectionFlags s : {SectionInput, SectionOutput, SectionStart})
        EXPECT_TRUE(sameSection(*back, state.record, s)) << s;

    const auto rows = bench.rows("kind, document_path, product_number, inspector");
    // The input-start row stays without a path: its results are not in the document, so the row
    // must not point there.
    const std::vector<std::pair<QString, QString>> expected = {
        {"input", saved}, {"output", saved}, {"input-start", QString()}, {"start", saved}};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0].toString(), expected[i].first);
        EXPECT_EQ(rows[i][1].toString(), expected[i].second) << expected[i].first.toStdString();
        EXPECT_EQ(rows[i][2].toInt(), 7);
        EXPECT_EQ(rows[i][3].toString(), QStringLiteral("张三"));
    }
}

// orvalt-sim on a pseudo-terminal of its own, sending as fast as it can, the operator switching
// 20 ms after each prompt.
class Simulator {
public:
    // The simulator prints the path of its terminal as its first line, and that line becomes
    // device. If the process does not start or stays silent for five seconds, device remains
    // empty, so a test has to assert on it before using the path. The extra options follow the
    // fixed ones.
    explicit Simulator(const QStringList &options)
    {
        process.start(
            testsupport::binDir() + QStringLiteral("orvalt-sim"),
            QStringList{QStringLiteral("--fast"), QStringLiteral("--marker-delay"), QStringLiteral("20")} +
                options);
        if (process.waitForStarted(5000) && process.waitForReadyRead(5000))
            device = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    // Asks the process to end and waits for it, since a QProcess destroyed while still running
    // kills its child.
    ~Simulator()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
    QProcess process;
    QString device;
};

// The program's own folders for one run: its settings (and limits file) and its data (the history).
struct UserFolders {
    // The folders are set in an environment meant for the child process only, so this process and
    // the user's real settings are left alone. The settings folder is made in advance because the
    // tests put files there before the program's first start.
    UserFolders()
    {
        QDir().mkpath(settingsFolder());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
    }
    // Has to match the path the program forms below XDG_CONFIG_HOME. With another name the
    // prepared settings and limits would simply not be found.
    QString settingsFolder() const { return dir.filePath("config/Local AppWizard-Generated Applications"); }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // Opens the database from outside, in the folder the program makes below XDG_DATA_HOME. The
    // tests call it after the program has ended, so there is no writer to wait for.
    std::vector<QVariantList> historyRows(const QString &columns)
    {
        HistoryBackend probe;
        probe.settings.dataFolder = dir.filePath("data/Orvalt");
        return probe.rows(QStringLiteral("SELECT %1 FROM results ORDER BY recorded_at").arg(columns));
    }

    QTemporaryDir dir;
    QProcessEnvironment env = appprocess::HeadlessEnvironment();
};

TEST(BatchCommandLine, RunsWithoutADisplayPrintingThePromptsAndWritesEveryOutput)
{
    Simulator sim({});
    ASSERT_FALSE(sim.device.isEmpty());
    UserFolders user;
    // The window's settings: its product record, and COM2 as its port; --com1 tests on COM1.
    ASSERT_TRUE(
        testsupport::writeFile(user.settingsFolder() + "/Orvalt.ini",
                               "[INI]\nCommunication Port=COM2\nManufacturer=Lumen Works\nNumber=120\n"));
    const QString json = user.path("unit.json");
    const QString pdf = user.path("unit.pdf");
    const QString saved = user.path("unit.vlk");
    // One run asks for all three kinds of output: JSON, report and document. The option --product
    // takes several assignments in a row.
    const appprocess::Outcome r =
        appprocess::RunOrvalt({"--batch", "start,input-start,input", "--com1", sim.device, "--json", json,
                               "--pdf", pdf, "--save", saved, "--product", "type=T8-36W", "inspector=Wang"},
                              user.env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Prompts, confirmations and verdicts go to standard error. Standard output stays empty, which
    // keeps it free for "--json -" further down.
    EXPECT_TRUE(r.out.isEmpty());
    // The confirmations, the prompts while the markers are awaited, and each test's verdict.
    for (const char *line :
         {"MAKE SURE: Are you sure of beginning \nthe test of output start characteristics?\n",
          "orvalt: Please turn off the lamp!\norvalt: While the lamp is ok, Please turn on the lamp!\n",
          "orvalt: start: NO LIMITS (default limits): no limits apply to this test\n",
          "orvalt: Please turn off the lamp!\norvalt: Please turn on the lamp!\n",
          "orvalt: input: PASS (default limits)\n"})
        EXPECT_TRUE(r.err.contains(QLatin1String(line))) << line << " not in:\n" << r.err.toStdString();

    const QJsonObject doc = QJsonDocument::fromJson(testsupport::readFile(json)).object();
    const QJsonObject product = doc["product"].toObject();
    EXPECT_EQ(product["type"].toString(), "T8-36W");
    EXPECT_EQ(product["inspector"].toString(), "Wang");
    EXPECT_EQ(product["manufacturer"].toString(), "Lumen Works");
    // The manufacturer and the number 120 can only come from the settings file, the type and the
    // inspector only from the command line.
    EXPECT_EQ(product["number"].toInt(), 120);
    // The settings name COM2, so this shows that --com1 decides the port for the run.
    EXPECT_EQ(doc["port"].toString(), "COM1");
    EXPECT_EQ(doc["device"].toString(), sim.device);
    EXPECT_EQ(doc["document"].toString(), saved);
    EXPECT_EQ(doc["report"].toString(), pdf);

    // The report of the run has the input-start page that the saved document cannot keep.
    EXPECT_EQ(appprocess::PdfText(pdf).count(QChar('\f')), 4);
    ProductRecord back;
    auto record = std::make_unique<TestRecord>();
    QString reason;
    ASSERT_TRUE(DocumentFile::load(saved, back, *record, &reason)) << reason.toStdString();
    EXPECT_EQ(record->sectionFlags, SectionStart | SectionInput);
    const QJsonArray tests = doc["tests"].toArray();
    ASSERT_EQ(tests.size(), 3);
    // Checks two outputs of one run against each other: the numbers in the JSON and those read
    // back from the document. The entry at index 1 is passed over, because the document has no
    // input-start section to compare it with.
    EXPECT_TRUE(resultsAre(tests[0]["results"].toObject(), *record, SectionStart));
    EXPECT_TRUE(resultsAre(tests[2]["results"].toObject(), *record, SectionInput));

    // The rows are in the window's history, on the device of --com1.
    const auto rows = user.historyRows("kind, device, document_path");
    ASSERT_EQ(rows.size(), 3u);
    const char *kinds[] = {"start", "input-start", "input"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i][0].toString(), kinds[i]);
        EXPECT_EQ(rows[i][1].toString(), sim.device);
        // Index 1 is the input-start test, whose row has no path for the same reason.
        EXPECT_EQ(rows[i][2].toString(), i == 1 ? QString() : saved);
    }

    // The same in Chinese, the JSON on standard output.
    user.env.insert("LANG", "zh_CN.UTF-8");
    // Uses the simulator started above a second time, so it must be ready for another run after
    // the first one has closed the line.
    const appprocess::Outcome zh =
        appprocess::RunOrvalt({"--batch", "start", "--com1", sim.device, "--json", "-"}, user.env);
    EXPECT_EQ(zh.exitCode, 0) << zh.err.toStdString();
    for (const char *line :
         {"动作确定: 确信要测试输出启动特性吗?\n", "orvalt: 为确保被测灯处于冷态后进行测试,请将灯熄灭!\n",
          "orvalt: 确保被测灯处于冷态后,请按下负载开关,将灯点燃!\n",
          "orvalt: start：无限值（默认限值）：本次测试没有适用的限值\n"})
        EXPECT_TRUE(zh.err.contains(QString::fromUtf8(line))) << line << " not in:\n" << zh.err.toStdString();
    // All of standard output is parsed at once, so a single prompt printed there would make the
    // parsing fail.
    EXPECT_EQ(QJsonDocument::fromJson(zh.out)["tests"][0]["status"].toString(), "completed");
}

TEST(BatchCommandLine, ExitStatusAndMessageOfEachOutcome)
{
    UserFolders user;
    // Written as literal text and not through LimitsStore, so the program has to read the format
    // as it stands in a file.
    ASSERT_TRUE(testsupport::writeFile(
        user.settingsFolder() + "/Orvalt-limits.json",
        R"({"version": 1, "profiles": [{"type": "T8-36W", "limits": {"PF": {"min": 0.9}}}]})"));
    struct Case {
        const char *name;
        QStringList simulator; // no simulator for a wrong command line
        QStringList args;
        int exitCode;
        std::vector<const char *> says;
    };
    // The exit codes tell the outcomes apart: 0 when all went well, 1 when a test failed or an
    // output could not be written, 2 for a wrong command line and 3 when a limit was missed. An
    // output file that cannot be written gives 1 although the measurement itself succeeded.
    const Case cases[] = {
        {"success",
         {},
         {"--batch", "input,output"},
         0,
         {"orvalt: input: PASS (T8-36W)\n",
          "orvalt: output: NO LIMITS (T8-36W): no limits apply to this test\n"}},
        {"link failure",
         {"--fault", "no-answer"},
         {"--batch", "input,output"},
         1,
         {"orvalt: Test Input Characteristics: Can't get touch with Orvalt mainframe! Please Check:\n",
          "orvalt: input: the test failed.\n",
          "orvalt: output: not run, as a test before it did not complete.\n"}},
        {"acquisition failure",
         {"--fault", "wrong-ack"},
         {"--batch", "output", "--save", user.path("x.vlk")},
         1,
         {"orvalt: Communication Failure! Please check:\n", "orvalt: output: the test failed.\n",
          "was not written, as a test did not complete.\n"}},
        {"limits",
         {"--scenario", "poor"},
         {"--batch", "input,output"},
         3,
         {"orvalt: input: FAIL (T8-36W): PF 0.60 < 0.90; H3 90.", "orvalt: output: NO LIMITS (T8-36W)"}},
        {"unknown test",
         {},
         {"--batch", "input,flash"},
         2,
         {"Unknown test \"flash\" for --batch: the tests are input, output, start, input-start, io, full.\n",
          "Try 'orvalt --help'."}},
        {"document not written",
         {},
         {"--batch", "input", "--save", user.path("none/x.vlk")},
         1,
         {"Cannot save the document \"", "none/x.vlk\".\nNo such file or directory"}},
        {"json not written",
         {},
         {"--batch", "input", "--json", user.path("none/x.json")},
         1,
         {"orvalt: Cannot write \"", "none/x.json\".\nNo such file or directory"}},
        {"option without --batch", {}, {"--json", "-"}, 2, {"The option --json needs --batch.\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Simulator> sim;
        QStringList args = c.args;
        // An empty option list alone does not mean that no simulator is needed: "success" has none
        // either. Only the cases that expect 2 go without, as they must end before any device is
        // opened.
        if (!c.simulator.isEmpty() || c.exitCode != 2) {
            sim = std::make_unique<Simulator>(c.simulator);
            ASSERT_FALSE(sim->device.isEmpty());
            args << "--com1" << sim->device << "--product"
                 << "type=T8-36W";
        }
        const appprocess::Outcome r = appprocess::RunOrvalt(args, user.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // Holds for failures as well: error texts belong on standard error, even where the JSON
        // could not be written.
        EXPECT_TRUE(r.out.isEmpty());
        for (const char *text : c.says)
            EXPECT_TRUE(r.err.contains(QLatin1String(text))) << text << " not in:\n" << r.err.toStdString();
    }
    // The acquisition failure asked for this file, so it must not exist once all cases have run.
    EXPECT_FALSE(QFileInfo::exists(user.path("x.vlk")));

    // A device that takes the JSON as it is, and a port box that names the command line's way to
    // another device, not the window's menu.
    {
        Simulator sim(QStringList{});
        // A device file can only be written in place, so writing a temporary file and renaming it
        // over the target would not do here.
        const appprocess::Outcome json = appprocess::RunOrvalt(
            {"--batch", "input", "--json", "/dev/null", "--com1", sim.device, "--product", "type=T8-36W"},
            user.env);
        EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
        // The path lies in the test's own temporary folder and was never created, so the port is
        // certain to be missing whatever is plugged into the machine.
        const appprocess::Outcome missing =
            appprocess::RunOrvalt({"--batch", "input", "--com2", user.path("ttyUSB9")}, user.env);
        EXPECT_EQ(missing.exitCode, 1) << missing.err.toStdString();
        EXPECT_TRUE(missing.err.contains("ttyUSB9: no such device. Check the cable and the adapter, or give "
                                         "another device with --com1 or --com2.\n"))
            << missing.err.toStdString();
        EXPECT_FALSE(missing.err.contains("menu")) << missing.err.toStdString();
    }

    // The built-in simulated mainframe, at the line's own pace.
    const appprocess::Outcome r =
        appprocess::RunOrvalt({"--batch", "input", "--simulate", "--json", "-"}, user.env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(json["tests"][0]["status"].toString(), "completed");
    // No port option is given, so the terminal named here is the one that --simulate opened for
    // itself.
    EXPECT_TRUE(json["device"].toString().startsWith("/dev/pts/")) << r.out.toStdString();

    // A limits file that cannot be used is told without sending the operator to a menu.
    ASSERT_TRUE(testsupport::writeFile(user.settingsFolder() + "/Orvalt-limits.json", "{ not json"));
    // The damaged file replaces the valid one written at the start of the test, in the same
    // settings folder, so it is found by this run.
    const appprocess::Outcome damaged =
        appprocess::RunOrvalt({"--batch", "input", "--simulate", "--product", "type=T8-36W"}, user.env);
    EXPECT_TRUE(damaged.err.contains("No test is judged (NOT JUDGED) until the file is mended.\n"))
        << damaged.err.toStdString();
    EXPECT_FALSE(damaged.err.contains("Edit >")) << damaged.err.toStdString();
}

TEST(BatchCommandLine, SigtermAtTheLampPromptEndsTheRunWithWhatWasMeasured)
{
    // The lamp is never switched: the prompt waits until the run is stopped.
    Simulator sim({"--fault", "no-marker"});
    ASSERT_FALSE(sim.device.isEmpty());
    UserFolders user;
    const QString json = user.path("unit.json");
    QProcess orvalt;
    orvalt.setProcessEnvironment(user.env);
    // The wait and the read in the loop below follow the chosen channel. Prompts arrive on
    // standard error, so with the default channel the loop would wait for output that never comes.
    orvalt.setReadChannel(QProcess::StandardError);
    orvalt.start(testsupport::binDir() + "orvalt",
                 {"--batch", "input,start,output", "--com1", sim.device, "--json", json});
    QString err;
    // The text is collected and searched as a whole, because a prompt can arrive split over two
    // reads. The loop gives up when nothing new comes for ten seconds, and the assertion after it
    // then shows what was received.
    while (!err.contains("Please turn off the lamp!") && orvalt.waitForReadyRead(10000))
        err += QString::fromUtf8(orvalt.readAll());
    ASSERT_TRUE(err.contains("Please turn off the lamp!")) << err.toStdString();
    orvalt.terminate();
    ASSERT_TRUE(orvalt.waitForFinished(10000));
    // Picks up what was printed between the prompt and the end of the process, including the line
    // about the cancelled test.
    err += QString::fromUtf8(orvalt.readAllStandardError());
    // A process killed by the signal would report CrashExit. A normal exit shows that the program
    // caught SIGTERM and closed the run in order.
    EXPECT_EQ(orvalt.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(orvalt.exitCode(), 1);
    EXPECT_TRUE(err.contains("orvalt: start: the test was cancelled.\n")) << err.toStdString();

    const QJsonArray tests = QJsonDocument::fromJson(testsupport::readFile(json))["tests"].toArray();
    ASSERT_EQ(tests.size(), 3);
    // The input test needs no lamp switching, so it completes even with a simulator that never
    // sends the marker. The start test is the one that waits, and the output test is never
    // reached.
    EXPECT_EQ(tests[0]["status"].toString(), "completed");
    EXPECT_EQ(tests[1]["status"].toString(), "cancelled");
    EXPECT_EQ(tests[2]["status"].toString(), "not-run");
    const auto rows = user.historyRows("kind");
    // Only the finished test has left a row; the cancelled one adds none.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), "input");
}

} // namespace

TEST(BatchRun, AnOverdueCalibrationRefusesEveryTestWithStatusSixAndNoRow)
{
    BatchBench bench;
    ASSERT_TRUE(bench.started);
    // Yesterday is the nearest date that counts as overdue, and taking it relative to today keeps
    // the test valid on any day.
    bench.settings.writeText("Trust", "calibrationDue",
                             QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    BatchRequest request;
    request.tests = {Cmd::TestInput, Cmd::TestOutput};
    request.savePath = bench.path("unit.vlk");
    const int status = bench.run(request);
    EXPECT_EQ(status, BatchTestRefused);
    const auto &results = bench.batch->results();
    ASSERT_EQ(results.size(), 2u);
    // Only the first test is marked refused. The run ends there, so the second counts as not run,
    // just as it would after a failure.
    EXPECT_EQ(results[0].status, BatchTestStatus::Refused);
    EXPECT_EQ(results[1].status, BatchTestStatus::NotRun);
    const QJsonObject json = bench.json(status);
    // The enum value BatchTestRefused is compared above; here the number itself is pinned down,
    // since callers of the command line see only that.
    EXPECT_EQ(json["exitStatus"].toInt(), 6);
    EXPECT_EQ(json["tests"].toArray().at(0)["status"].toString(), "refused");
    EXPECT_TRUE(bench.rows("kind").empty());
    EXPECT_FALSE(QFileInfo::exists(request.savePath));
}

TEST(BatchRun, ACalibrationDueTodayStillTests)
{
    BatchBench bench;
    ASSERT_TRUE(bench.started);
    // The other side of the boundary: the due date is still in date, and the refusal begins on the
    // following day.
    bench.settings.writeText("Trust", "calibrationDue", QDate::currentDate().toString(Qt::ISODate));
    BatchRequest request;
    request.tests = {Cmd::TestInput};
    EXPECT_EQ(bench.run(request), BatchSucceeded);
    EXPECT_EQ(bench.rows("kind").size(), 1u);
}

TEST(BatchRun, AGoldenCheckPassesOnTheGoodUnitFailsOnAPoorOneAndHoldsProductionUntilItPasses)
{
    QTemporaryDir dir;
    GoldenStore golden(dir.filePath("Orvalt-golden.json"));
    // One store serves all runs of this test. Each run builds a new bench with its own history and
    // settings, so what is carried from one to the next is the reference and its checks in this
    // store.
    setGoldenStore(&golden);
    const QStringList product = {QStringLiteral("type=T8-36W")};
    // Runs a single input test on a bench of its own and returns the status. The results are
    // copied out before the bench is destroyed at the end of the lambda, because the caller later
    // makes a reference from the record in them.
    const auto run = [&](BallastKind ballast, bool goldenCheck, std::vector<BatchTestResult> *results) {
        BatchBench bench(fastSim(SimFault::None, ballast));
        EXPECT_TRUE(bench.started);
        BatchRequest request;
        request.tests = {Cmd::TestInput};
        request.product = product;
        request.golden = goldenCheck;
        const int status = bench.run(request);
        if (results)
            *results = bench.batch->results();
        return status;
    };
    // No reference yet: production runs, and a golden check has nothing to check against.
    std::vector<BatchTestResult> results;
    // This run has two uses: it shows that production is free without a reference, and its record
    // becomes the reference below.
    EXPECT_EQ(run(BallastKind::Healthy, false, &results), BatchSucceeded);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(run(BallastKind::Healthy, true, nullptr), BatchTestRefused);

    // The good unit's test becomes the reference: production waits for its first check.
    QString reason;
    ASSERT_TRUE(golden.makeGolden("T8-36W", *results[0].record, SectionInput, nullptr, &reason));
    // Making a reference does not count as passing a check, so the very unit it came from is
    // refused too.
    EXPECT_EQ(run(BallastKind::Healthy, false, &results), BatchTestRefused);
    ASSERT_FALSE(results[0].messages.isEmpty());
    // The message is in Chinese because English was not switched on. It comes last in the list,
    // after anything else the test had to say.
    EXPECT_EQ(results[0].messages.back(), "需要标准样品校验");

    EXPECT_EQ(run(BallastKind::Healthy, true, &results), BatchSucceeded);
    EXPECT_EQ(results[0].golden, "GOLDEN PASS");
    EXPECT_EQ(run(BallastKind::Healthy, false, nullptr), BatchSucceeded);

    // A poor unit in the golden place fails the check, and production is refused again.
    EXPECT_EQ(run(BallastKind::Poor, true, &results), BatchLimitsFailed);
    EXPECT_TRUE(results[0].golden.startsWith("GOLDEN FAIL: ")) << results[0].golden.toStdString();
    EXPECT_EQ(run(BallastKind::Healthy, false, nullptr), BatchTestRefused);
    // A golden check is let through while production is held; otherwise a failed check could never
    // be made good. The pass then frees production again, as the next line shows.
    EXPECT_EQ(run(BallastKind::Healthy, true, nullptr), BatchSucceeded);
    EXPECT_EQ(run(BallastKind::Healthy, false, nullptr), BatchSucceeded);
    // The store is a local object, so the global pointer has to be cleared before it goes out of
    // scope.
    setGoldenStore(nullptr);
}

TEST(BatchRun, ARowRecordsTheCalibrationInDateAndTheGoldenCheckItRanUnder)
{
    QTemporaryDir dir;
    GoldenStore golden(dir.filePath("Orvalt-golden.json"));
    setGoldenStore(&golden);
    // Made by hand and not measured: with only the voltage filled in it is enough to obtain a uid,
    // which is what the history row will be checked for.
    TestRecord reference{};
    reference.Vrms = 220;
    GoldenReference made;
    QString reason;
    ASSERT_TRUE(golden.makeGolden("T8-36W", reference, SectionInput, &made, &reason));
    // The check names the uid of the reference it was made against and is marked as passed just
    // now. Without it the T8-36W run below would be refused, as production waits for a first
    // check.
    ASSERT_TRUE(golden.recordCheck("T8-36W", {made.uid, QDateTime::currentDateTimeUtc(), true}, &reason));
    struct Case {
        const char *type;
        QString due;
        QVariant inDate, goldenUid;
    };
    // The first type has both a due date 30 days ahead and a checked reference. The second has
    // neither, so its columns must be null, which says "not known" and differs from a 0 for out of
    // date.
    const Case cases[] = {
        {"T8-36W", QDate::currentDate().addDays(30).toString(Qt::ISODate), 1, made.uid},
        {"T5-14W", QString(), QVariant(), QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        BatchBench bench;
        ASSERT_TRUE(bench.started);
        // With no date in the case the setting is not written at all, so the run meets a missing
        // entry and not an empty one.
        if (!c.due.isEmpty())
            bench.settings.writeText("Trust", "calibrationDue", c.due);
        BatchRequest request;
        request.tests = {Cmd::TestInput};
        request.product = {QStringLiteral("type=") + c.type};
        ASSERT_EQ(bench.run(request), BatchSucceeded);
        const auto rows = bench.rows("calibration_in_date, golden_uid");
        ASSERT_EQ(rows.size(), 1u);
        // Whether the column is null is compared on its own, since toInt() turns null into 0 and
        // would hide the difference between no date and an expired one.
        EXPECT_EQ(rows[0][0].isNull(), c.inDate.isNull());
        if (!c.inDate.isNull()) {
            EXPECT_EQ(rows[0][0].toInt(), c.inDate.toInt());
        }
        // A null column and a null QVariant both convert to an empty text, so this line covers the
        // case with a uid and the one without.
        EXPECT_EQ(rows[0][1].toString(), c.goldenUid.toString());
    }
    setGoldenStore(nullptr);
}
