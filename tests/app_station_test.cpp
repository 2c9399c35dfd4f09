/*
 * Drives the whole program through station mode, from a scanned code to the verdict, the saved
 * document, its PDF and the history row. A Station sets up one bench: temporary folders, an
 * in-memory settings store and a simulated mainframe on a pseudo-terminal, all put in place before
 * the application is initialised. A test then enters the mode with an OperatorAnswer waiting for
 * the modal name dialog, calls scan(), and reads the panel, the files and the history. Much of
 * what a bench installs is process-wide, so benches follow one another and do not overlap. The
 * last test starts the real binary on a virtual X display and works it with synthetic keys.
 */
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "history/HistoryRow.h"
#include "history/ResultsHistory.h"
#include "limits/LimitsStore.h"
#include "pages/ui/CVelkView.h"
#include "platform/Language.h"
#include "platform/PortNames.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "platform/StationName.h"
#include "platform/TermiosSerialPort.h"
#include "record/DocumentFile.h"
#include "sim/PtyServer.h"
#include "station/ui/OperatorDialog.h"
#include "station/ui/StationMode.h"
#include "station/ui/StationPanel.h"
#include "tests/support/HistoryBackend.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TempMosquitto.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One profile, for T8-36W: power factor with a lower bound alone, input voltage with both bounds.
// A poor ballast measured at 0.60 falls under the 0.9 minimum, which gives the "PF 0.60 < 0.90"
// expected further down.
LimitProfiles t8Limits()
{
    LimitProfiles set;
    LimitProfile t8;
    t8.type = QStringLiteral("T8-36W");
    t8.limit(LimitQuantity::PowerFactor).min = 0.9;
    t8.limit(LimitQuantity::InputVoltage) = Limit{198.0, 242.0};
    set.profiles.push_back(t8);
    return set;
}

// Fills in the operator's name when the dialog comes up.
class OperatorAnswer {
public:
    // Create this before the call that opens the dialog: the dialog is modal, so that call does
    // not return to the test until somebody has answered. With accept false the name is still
    // typed, then the dialog is cancelled.
    explicit OperatorAnswer(const QString &name, bool accept = true)
        : when([] { return qobject_cast<OperatorDialog *>(QApplication::activeModalWidget()) != nullptr; },
               [name, accept] {
                   // The cast needs no null check, since the condition above has just found the
                   // same dialog.
                   auto *dialog = qobject_cast<OperatorDialog *>(QApplication::activeModalWidget());
                   dialog->nameField()->setText(name);
                   if (accept)
                       dialog->accept();
                   else
                       dialog->reject();
               },
               [] {
                   // Closes whatever modal widget is up, not only an OperatorDialog, so an
                   // unexpected box does not hold up the run.
                   if (QWidget *modal = QApplication::activeModalWidget())
                       modal->close();
               })
    {}
    // True once the dialog was found and dealt with, cancelled or accepted; it does not tell
    // which.
    bool answered() const { return when.acted(); }

private:
    testsupport::WhenReady when;
};

// The first write of a file whose temporary name holds `part` fails as a full disk does.
class FailingFile : public FileWriteCalls {
public:
    // Keeps the pointer and not a copy, so the text must outlive the object; the callers pass
    // string literals.
    explicit FailingFile(const char *part) : part(part) {}
    ssize_t write(int fd, const char *data, size_t size) override
    {
        // On Linux /proc/self/fd/N is a link to the open file, which turns the bare descriptor
        // back into a path that can be matched by name.
        char link[64];
        // readlink adds no terminator, so one byte of the zeroed buffer is held back and the
        // returned length is what bounds the string.
        char target[4096] = {};
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, target, sizeof target - 1);
        // There is no counter here: a write to a matching file fails for as long as this object is
        // installed. If the link cannot be read, the write goes through as usual.
        if (n > 0 && QString::fromLocal8Bit(target, n).contains(QLatin1String(part))) {
            // The caller sees -1 with errno set, as from the system call; a test later looks for
            // the text of this very error in the panel.
            errno = ENOSPC;
            return -1;
        }
        return systemFileWriteCalls().write(fd, data, size);
    }
    int sync(int fd) override { return systemFileWriteCalls().sync(fd); }
    int close(int fd) override { return systemFileWriteCalls().close(fd); }

private:
    const char *part;
};

// The program against the simulated mainframe, with limits, a history and a station folder of the
// test's own; the report is written as PDF beside each document.
struct Station {
    // The order matters: environment, language, limits and settings come first, then the
    // simulator, then the port override that needs its path, and InitInstance last, because it
    // reads what was prepared. Failures of the simulator or the start are left in started and ok
    // for the test to assert.
    explicit Station(BallastKind ballast = BallastKind::Healthy, SimFault fault = SimFault::None,
                     int english = 0, const QStringList &args = {}, int stopAfter = 1000)
    {
        // Qt finds the user's data folder through this variable. Each bench points it at a
        // temporary folder of its own, so its history starts empty.
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        // No printer server answers, whatever the machine has.
        qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
        g_english = english;
        if (english) {
            EXPECT_TRUE(translator.load(testsupport::binDir() + "Orvalt_En.qm"));
            QCoreApplication::installTranslator(&translator);
        }
        setLimitsStore(&limits);
        QString reason;
        EXPECT_TRUE(limits.save(t8Limits(), &reason));
        memory.writeText("Station", "folder", folder.path());
        memory.writeInt("Station", "pdf", 1);
        // The type for a code that gives only a number: scanning "7" on a new bench files the unit
        // under T8-36W.
        memory.writeText("INI", "Type", "T8-36W");
        SimOptions options;
        options.paced = false;
        options.fault = fault;
        options.markerDelayMs = 20;
        options.scenario.ballast = ballast;
        // Matters for SimFault::DataStops, where it sets how far the mainframe gets before it
        // falls silent.
        options.stopAfter = stopAfter;
        server = std::make_unique<PtyServer>(options);
        started = server->start();
        // The slave path is known only after the server has started, so the override cannot be set
        // earlier.
        setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server->slavePath()));
        // A silent or stopping mainframe is waited for a tenth of the real time-outs.
        const double scale = fault == SimFault::None ? 1.0 : 0.1;
        // The scale is captured by value because the factory is called after this constructor's
        // locals are gone.
        setSerialPortFactory([scale] { return std::make_unique<TermiosSerialPort>(scale); });
        app = std::make_unique<CVelkApp>(testsupport::binDir() + "orvalt");
        // With --station among the arguments this call already asks for the operator, so such a
        // test must have its OperatorAnswer in place before it builds the bench.
        ok = app->InitInstance(args, english ? QLocale::German : QLocale::Chinese, &memory);
    }
    ~Station()
    {
        // The program is shut down while its port, limits and translator are still installed; the
        // process-wide hooks are taken back after that, so that the next bench starts from the
        // defaults.
        app->ExitInstance(0);
        setSerialPortFactory(nullptr);
        clearPortOverrides();
        setLimitsStore(nullptr);
        QCoreApplication::removeTranslator(&translator);
        g_english = 0;
    }
    CMainFrame &frame() { return *app->mainFrame(); }
    StationMode &station() { return frame().station(); }
    StationPanel &panel() { return *station().panel(); }
    // True only if the mode was entered and the dialog really came up and was answered. Entering
    // without being asked therefore counts as a failure too.
    bool enter(const QString &name = QStringLiteral("Wang"))
    {
        OperatorAnswer answer(name);
        return frame().enterStationMode(true) && answer.answered();
    }
    // The scanner types the code and Enter; the unit is done when the field waits again.
    void scan(const QString &code)
    {
        QLineEdit *field = panel().unitField();
        // Replaces whatever the field held, so a code left over from an earlier scan cannot run
        // into this one.
        field->setText(code);
        // The key event goes straight to the field, so this works on a window that is not shown or
        // has no focus.
        QTest::keyClick(field, Qt::Key_Return);
        // Halted ends the wait as well as Ready, because a unit that could not be kept stops the
        // loop there. The lookup of the last test is waited for separately, since the tests read
        // previousLabel() as soon as scan() returns.
        EXPECT_TRUE(testsupport::processEventsUntil([this] {
            const auto s = station().loop().state();
            return (s == StationLoop::State::Ready || s == StationLoop::State::Halted) &&
                   !station().lookingUp();
        }));
    }
    QString dayFolder(const QString &type = QStringLiteral("T8-36W")) const
    {
        // Gives folder/type/yyyy-MM-dd, the same layout the station writes, with today's date
        // taken at each call.
        return QDir(folder.path()).filePath(type + '/' + QDate::currentDate().toString(Qt::ISODate));
    }
    // Waits for the history to go idle before reading, or a row still on its way would be missed.
    // The rows come oldest first, so rows[0] belongs to the first unit scanned. The column list
    // goes into the SQL as it stands.
    std::vector<QVariantList> rows(const QString &columns)
    {
        EXPECT_TRUE(frame().resultsHistory().waitUntilIdle(20000));
        HistoryBackend probe;
        probe.settings = frame().resultsHistory().settings();
        return probe.rows(QStringLiteral("SELECT %1 FROM results ORDER BY recorded_at").arg(columns));
    }

    // The order of the members matters. They are destroyed from the bottom up, so the application
    // goes first, then the simulator, and the stores and folders they use go after them. limits
    // also needs limitsDir to be built before it.
    QTemporaryDir data;
    QTemporaryDir folder;
    QTemporaryDir limitsDir;
    LimitsStore limits{limitsDir.filePath("Orvalt-limits.json")};
    QTranslator translator;
    MemorySettingsStore memory;
    // Collects the message boxes the program would show. An empty boxes list is how the tests
    // prove that no box interrupted the operator.
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    std::unique_ptr<PtyServer> server;
    std::unique_ptr<CVelkApp> app;
    bool started = false;
    bool ok = false;
};

TEST(AppStation, AScannedUnitIsTestedJudgedAndKeptWithoutADialog)
{
    for (BallastKind ballast : {BallastKind::Healthy, BallastKind::Poor}) {
        const bool healthy = ballast == BallastKind::Healthy;
        SCOPED_TRACE(healthy ? "healthy" : "poor");
        // A new bench for each ballast, so that both rounds start with an empty folder and an
        // empty history; the checks for a single row and an empty previousLabel() depend on it.
        Station bench(ballast);
        ASSERT_TRUE(bench.started && bench.ok);
        bench.frame().show();
        ASSERT_TRUE(bench.enter());
        EXPECT_EQ(bench.station().operatorButton()->text(), QString::fromUtf8("操作员：Wang"));
        EXPECT_TRUE(bench.frame().menuAction(Cmd::StationMode)->isChecked());
        // Where the platform gives no window the focus, hasFocus() is false for every widget, so
        // the check is made only if some window has it.
        EXPECT_TRUE(bench.panel().unitField()->hasFocus() || !QApplication::focusWindow());

        // The verdict is on the screen before the document is written.
        const QString document = QDir(bench.dayFolder()).filePath("1042.vlk");
        int verdicts = 0;
        // Starts as true so that the check below fails if the callback does not run at all.
        bool keptBeforeVerdict = true;
        // Looks for the file at the very moment the verdict is shown. After the scan it would be
        // too late to tell which came first.
        bench.station().verdictShown = [&] {
            ++verdicts;
            keptBeforeVerdict = QFileInfo::exists(document);
        };
        int beeps = 0;
        // Stands in for the sound and counts it: none for a pass, one for a fail.
        bench.station().beep = [&beeps] { ++beeps; };
        bench.scan(QStringLiteral("T8-36W;1042"));
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(bench.sink.boxes.empty()) << bench.sink.boxes.front().text.toStdString();
        EXPECT_EQ(verdicts, 1);
        EXPECT_FALSE(keptBeforeVerdict);
        EXPECT_EQ(beeps, healthy ? 0 : 1);
        EXPECT_EQ(bench.station().loop().state(), StationLoop::State::Ready);
        StationPanel &panel = bench.panel();
        EXPECT_EQ(panel.verdictLabel()->text(),
                  healthy ? QString::fromUtf8("合格") : QString::fromUtf8("不合格"));
        EXPECT_TRUE(panel.verdictLabel()->styleSheet().contains(healthy ? "#008000" : "#d00000"));
        EXPECT_EQ(panel.codeLabel()->text(), "T8-36W;1042");
        if (healthy) {
            EXPECT_TRUE(panel.itemsLabel()->text().isEmpty());
        } else {
            // The label joins the parts of an item with no-break spaces, which are turned into
            // plain ones for the comparison. The text is cut after "H3 90." so that the decimals
            // of the harmonic are left open.
            EXPECT_TRUE(
                panel.itemsLabel()->text().replace(QChar(0x00a0), ' ').startsWith("PF 0.60 < 0.90; H3 90."))
                << panel.itemsLabel()->text().toStdString();
        }
        EXPECT_TRUE(panel.previousLabel()->text().isEmpty()); // never tested before
        EXPECT_TRUE(panel.unitField()->text().isEmpty());
        EXPECT_FALSE(panel.unitField()->isReadOnly());
        EXPECT_FALSE(panel.failureLabel()->isVisible());

        // The document, with the scanned type and number and the operator as its inspector.
        ProductRecord product;
        auto record = std::make_unique<TestRecord>();
        QString reason;
        ASSERT_TRUE(DocumentFile::load(document, product, *record, &reason)) << reason.toStdString();
        EXPECT_EQ(product.type, "T8-36W");
        EXPECT_EQ(product.number, 1042);
        EXPECT_EQ(product.inspector, "Wang");
        // Exactly this flag: with no test list in the settings, a scan runs the input test and
        // nothing else.
        EXPECT_EQ(record->sectionFlags, SectionInput);
        // Compared without a tolerance, so the value must come back from the file unchanged.
        EXPECT_EQ(record->Vrms, bench.frame().view().state().record.Vrms);
        EXPECT_FALSE(bench.frame().document().isModified());
        EXPECT_EQ(bench.frame().document().pathName(), QFileInfo(document).absoluteFilePath());
        // Its report beside it.
        EXPECT_TRUE(testsupport::readFile(QDir(bench.dayFolder()).filePath("1042.pdf")).startsWith("%PDF-"));

        // One history row, with the verdict, the document, the code as scanned and the station.
        const auto rows =
            bench.rows("product_type, product_number, inspector, verdict, document_path, serial, station");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].toString(), "T8-36W");
        EXPECT_EQ(rows[0][1].toInt(), 1042);
        EXPECT_EQ(rows[0][2].toString(), "Wang");
        // Unlike the label in the panel, the stored verdict has plain spaces, so no replacement is
        // needed here.
        EXPECT_TRUE(rows[0][3].toString().startsWith(healthy ? "PASS" : "FAIL: PF 0.60 < 0.90"));
        EXPECT_EQ(rows[0][4].toString(), QFileInfo(document).absoluteFilePath());
        // The serial is the whole code as scanned, separator included, and not just the number
        // 1042.
        EXPECT_EQ(rows[0][5].toString(), "T8-36W;1042");
        EXPECT_EQ(rows[0][6].toString(), StationName(bench.memory));
        EXPECT_TRUE(bench.frame().grab().save(
            testsupport::outputDir() + QStringLiteral("station_%1.png").arg(healthy ? "pass" : "fail")));
    }
}

TEST(AppStation, AUnitWithoutLimitsIsNotJudgedInAmberAndTheFailSoundCanBeOff)
{
    Station bench(BallastKind::Poor);
    ASSERT_TRUE(bench.started && bench.ok);
    LimitProfiles none;
    // With no profiles and the default profile's harmonic check switched off, nothing is left to
    // judge a unit by.
    none.defaultProfile.harmonicCheck = false;
    QString reason;
    ASSERT_TRUE(bench.limits.save(none, &reason));
    // Written after the program has started but before the mode is entered, which is early enough
    // for the station's own settings.
    bench.memory.writeInt("Station", "failSound", 0);
    ASSERT_TRUE(bench.enter());
    int beeps = 0;
    bench.station().beep = [&beeps] { ++beeps; };
    bench.scan(QStringLiteral("T9;1"));
    EXPECT_EQ(bench.panel().verdictLabel()->text(), QString::fromUtf8("未判定"));
    EXPECT_TRUE(bench.panel().verdictLabel()->styleSheet().contains("#e09000"));
    // The reason for not judging is shown where the failed items would otherwise stand.
    EXPECT_FALSE(bench.panel().itemsLabel()->text().isEmpty());
    // Not judged is still tested: the unit is kept.
    EXPECT_TRUE(QFileInfo::exists(QDir(bench.dayFolder("T9")).filePath("1.vlk")));
    // A failing unit without its sound.
    ASSERT_TRUE(bench.limits.save(t8Limits(), &reason));
    // The limits saved a moment ago apply to this unit without entering the mode again.
    bench.scan(QStringLiteral("T8-36W;2"));
    EXPECT_EQ(bench.panel().verdictLabel()->text(), QString::fromUtf8("不合格"));
    EXPECT_EQ(beeps, 0);
    // A refusal beeps whatever the setting: the operator must look at the field.
    bench.scan(QStringLiteral("x"));
    // The count runs from the start of the test, so exactly 1 also proves that the two units
    // before were silent.
    EXPECT_EQ(beeps, 1);

    // A limits file that cannot be used judges no unit, and says why in the panel, not in a box.
    ASSERT_TRUE(testsupport::writeFile(bench.limits.path(), "{\"profiles\": [}"));
    // The file now holds broken JSON. The unit is still tested and kept; only its verdict is lost.
    bench.scan(QStringLiteral("T8-36W;3"));
    EXPECT_TRUE(bench.sink.boxes.empty());
    EXPECT_EQ(bench.panel().verdictLabel()->text(), QString::fromUtf8("未判定"));
    // Accepts either the name of the file or the word for limits, so the exact wording of the
    // reason stays free.
    EXPECT_TRUE(bench.panel().itemsLabel()->text().contains("Orvalt-limits.json") ||
                bench.panel().itemsLabel()->text().contains(QString::fromUtf8("限值")))
        << bench.panel().itemsLabel()->text().toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(bench.dayFolder()).filePath("3.vlk")));
}

TEST(AppStation, TheFullTestRunsWithItsPromptsAndWithoutItsQuestion)
{
    Station bench;
    ASSERT_TRUE(bench.started && bench.ok);
    // "full" stands for three steps and "input-start" adds a fourth; hence three section flags in
    // the document but four rows in the history.
    bench.memory.writeText("Station", "tests", "full,input-start");
    ASSERT_TRUE(bench.enter());
    bench.scan(QStringLiteral("T8-36W;77"));
    // The prompts of the full test may appear elsewhere in the window, but nothing may reach the
    // message sink, as there is nobody here to answer a box.
    EXPECT_TRUE(bench.sink.boxes.empty());
    EXPECT_EQ(bench.panel().verdictLabel()->text(), QString::fromUtf8("合格"));
    ProductRecord product;
    auto record = std::make_unique<TestRecord>();
    QString reason;
    ASSERT_TRUE(DocumentFile::load(QDir(bench.dayFolder()).filePath("77.vlk"), product, *record, &reason));
    EXPECT_EQ(record->sectionFlags, SectionStart | SectionOutput | SectionInput);
    // One row for each step, the input-start one too (which no document keeps).
    const auto rows = bench.rows("kind");
    ASSERT_EQ(rows.size(), 4u);
    // The report was made before the save, so it has the input-start page that the document
    // cannot keep: six pages.
    QProcess info;
    info.start("pdfinfo", {QDir(bench.dayFolder()).filePath("77.pdf")});
    // Also false when pdfinfo cannot be started, so a missing tool fails here and not as a wrong
    // page count.
    ASSERT_TRUE(info.waitForFinished(testsupport::kConditionBoundMs));
    EXPECT_TRUE(
        QString::fromLatin1(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+6\\n")));
}

TEST(AppStation, RefusedCodesRunNothingAndTheFieldWaitsForTheNext)
{
    Station bench;
    ASSERT_TRUE(bench.started && bench.ok);
    bench.frame().show();
    ASSERT_TRUE(bench.enter());
    // An empty code, a missing number, a zero, a number of ten digits and plain text are refused.
    // So is the type "..", which as a folder name would lead out of the station folder.
    for (const char *code : {"", "T8-36W;", "T8-36W;0", "..;12", "T8;1234567890", "hello world"}) {
        SCOPED_TRACE(code);
        bench.scan(QString::fromUtf8(code));
        EXPECT_FALSE(bench.panel().refusalLabel()->text().isEmpty());
        EXPECT_TRUE(bench.panel().refusalLabel()->styleSheet().contains("#d00000"));
        EXPECT_TRUE(bench.panel().unitField()->text().isEmpty());
        // No unit has run on this bench yet, so a verdict here could only come from a refused
        // code.
        EXPECT_TRUE(bench.panel().verdictLabel()->text().isEmpty());
    }
    EXPECT_EQ(bench.frame().view().state().record.sectionFlags, 0);
    // Not even a folder for the type or the day may be left behind.
    EXPECT_TRUE(QDir(bench.folder.path()).isEmpty());
    EXPECT_TRUE(bench.sink.boxes.empty());
    // A good code after them runs, and takes the refusal away.
    bench.scan(QStringLiteral("7"));
    EXPECT_TRUE(bench.panel().refusalLabel()->text().isEmpty());
    // "7" has no type, so the unit is filed under the T8-36W that the bench put in the settings.
    EXPECT_TRUE(QFileInfo::exists(QDir(bench.dayFolder()).filePath("7.vlk")));
}

TEST(AppStation, ABrokenScanPatternOrTestListRefusesEveryCodeAndSaysSo)
{
    for (const char *key : {"scanPattern", "tests"}) {
        SCOPED_TRACE(key);
        Station bench;
        ASSERT_TRUE(bench.started && bench.ok);
        // key is a C string, so it is compared through std::string to compare the characters and
        // not the pointers. "input,bogus" begins with a valid step, which shows that one bad entry
        // refuses the whole list. The pattern lacks its closing bracket.
        bench.memory.writeText("Station", key,
                               key == std::string("tests") ? "input,bogus" : "(?<number>[0-9]+");
        // A bad setting does not keep the mode from starting; the panel must show the problem
        // before the first scan.
        ASSERT_TRUE(bench.enter());
        EXPECT_FALSE(bench.panel().findChild<QLabel *>("Problem")->text().isEmpty());
        bench.scan(QStringLiteral("T8-36W;5"));
        EXPECT_FALSE(bench.panel().refusalLabel()->text().isEmpty());
        EXPECT_EQ(bench.frame().view().state().record.sectionFlags, 0);
        EXPECT_TRUE(QDir(bench.folder.path()).isEmpty());
    }
}

TEST(AppStation, AUnitScannedAgainShowsItsLastTestAndGetsFilesOfItsOwn)
{
    // English texts for this bench, so the labels can be compared with plain strings.
    Station bench(BallastKind::Healthy, SimFault::None, 1);
    ASSERT_TRUE(bench.started && bench.ok);
    bench.frame().show();
    ASSERT_TRUE(bench.enter());
    bench.scan(QStringLiteral("T8-36W;1042"));
    const QString first = QTime::currentTime().toString("HH:mm");
    EXPECT_EQ(bench.panel().verdictLabel()->text(), "PASS");
    // The number alone must be recognised as the unit scanned before as "T8-36W;1042", which shows
    // that units are matched by type and number and not by the text of the code.
    bench.scan(QStringLiteral("1042"));
    const QString second = QTime::currentTime().toString("HH:mm");
    const QString previous = bench.panel().previousLabel()->text();
    // The label gives hours and minutes, and the minute may turn while the test runs, so either
    // reading of the clock is accepted.
    EXPECT_TRUE(previous == "tested before: PASS at " + first ||
                previous == "tested before: PASS at " + second)
        << previous.toStdString();
    EXPECT_EQ(bench.panel().codeLabel()->text(), "1042");
    const QDir day(bench.dayFolder());
    // The second test of the day gets the suffix -2, for the document and its report alike, and
    // leaves the first pair in place.
    for (const char *name : {"1042.vlk", "1042.pdf", "1042-2.vlk", "1042-2.pdf"})
        EXPECT_TRUE(QFileInfo::exists(day.filePath(name))) << name;
    // Another unit was never tested.
    bench.scan(QStringLiteral("1043"));
    EXPECT_TRUE(bench.panel().previousLabel()->text().isEmpty());
    // Two tests of 1042 and one of 1043: a repeated unit adds a row and does not replace the old
    // one.
    EXPECT_EQ(bench.rows("uid").size(), 3u);

    // Station mode started again knows the units from the history's database alone.
    bench.station().leave(false);
    // Leaving removed the panel and its state, so what is known about 1043 from here on has to be
    // read back from the database.
    ASSERT_TRUE(bench.enter());
    bench.scan(QStringLiteral("T8-36W;1043"));
    const QString third = QTime::currentTime().toString("HH:mm");
    const QString fromDatabase = bench.panel().previousLabel()->text();
    EXPECT_TRUE(fromDatabase.startsWith("tested before: PASS at ")) << fromDatabase.toStdString();
    // Unit 1043 was first tested after second was read and before third, so its minute is one of
    // the two.
    EXPECT_TRUE(fromDatabase.endsWith(second) || fromDatabase.endsWith(third)) << fromDatabase.toStdString();
    EXPECT_TRUE(QFileInfo::exists(day.filePath("1043-2.vlk")));
}

TEST(AppStation, AFailedTransferIsNotTestedAndKeepsNothing)
{
    Station bench(BallastKind::Healthy, SimFault::NoAnswer);
    ASSERT_TRUE(bench.started && bench.ok);
    ASSERT_TRUE(bench.enter());
    bench.scan(QStringLiteral("T8-36W;1042"));
    EXPECT_TRUE(bench.sink.boxes.empty());
    EXPECT_EQ(bench.panel().verdictLabel()->text(), QString::fromUtf8("未测试"));
    // The box the window would have shown is the reason.
    EXPECT_TRUE(bench.panel().itemsLabel()->text().contains(QString::fromUtf8("主机未连通")))
        << bench.panel().itemsLabel()->text().toStdString();
    // Ready and not Halted: nothing was measured, so nothing is lost, and the operator can simply
    // scan again.
    EXPECT_EQ(bench.station().loop().state(), StationLoop::State::Ready);
    EXPECT_TRUE(QDir(bench.folder.path()).isEmpty());
    EXPECT_FALSE(bench.frame().document().isModified());
    // No row: the history has not even been made.
    ASSERT_TRUE(bench.frame().resultsHistory().waitUntilIdle(20000));
    // Opened under a connection name of its own and with the schema as it is. Opening it in a way
    // that creates the tables would spoil the check that follows.
    HistoryDatabase probe(bench.frame().resultsHistory().settings(), QStringLiteral("station-probe"));
    QString error;
    ASSERT_TRUE(probe.open(&error, HistorySchemaUse::AsItIs)) << error.toStdString();
    // Version 0 means that no schema has been created, so not one row was ever written.
    EXPECT_EQ(probe.schemaVersion(&error), 0);
}

TEST(AppStation, AUnitWhoseSecondStepFailsKeepsNothingButItsHistoryRow)
{
    // The input frame comes whole, the output frame stops half-way.
    Station bench(BallastKind::Healthy, SimFault::DataStops, 0, {}, 2000);
    ASSERT_TRUE(bench.started && bench.ok);
    // Two steps, input and then output; the stop after 2000 falls into the second.
    bench.memory.writeText("Station", "tests", "io");
    ASSERT_TRUE(bench.enter());
    bench.scan(QStringLiteral("T8-36W;1042"));
    EXPECT_TRUE(bench.sink.boxes.empty());
    EXPECT_EQ(bench.panel().verdictLabel()->text(), QString::fromUtf8("未测试"));
    EXPECT_FALSE(bench.panel().itemsLabel()->text().isEmpty());
    // The document is written for a whole unit, so a completed first step alone leaves no file.
    EXPECT_TRUE(QDir(bench.folder.path()).isEmpty());
    // The input step completed: its row is in the history, with no document.
    const auto rows = bench.rows("kind, document_path");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), "input");
    EXPECT_TRUE(rows[0][1].toString().isEmpty());
    // Nothing of the unit waits to be saved.
    EXPECT_FALSE(bench.frame().document().isModified());
    // The readings of the completed step are dropped from the window as well, so they cannot end
    // up in the next unit's document.
    EXPECT_EQ(bench.frame().view().state().record.sectionFlags, 0);
}

TEST(AppStation, ASaveOrReportThatFailsStopsTheLoopUntilAcknowledged)
{
    // The dot at the end makes the name match the temporary file, such as 1042.vlk.something, and
    // not the finished 1042.vlk.
    for (const char *failing : {".vlk.", ".pdf."}) {
        SCOPED_TRACE(failing);
        Station bench;
        ASSERT_TRUE(bench.started && bench.ok);
        ASSERT_TRUE(bench.enter());
        {
            // calls is declared before the scope that installs it and so outlives it. The block
            // ends after one scan, and the writes that follow go to the disk again.
            FailingFile calls(failing);
            ScopedFileWriteCalls scoped(&calls);
            bench.scan(QStringLiteral("T8-36W;1042"));
        }
        StationPanel &panel = bench.panel();
        EXPECT_TRUE(bench.sink.boxes.empty());
        // The verdict stands; what was not kept is said in red.
        EXPECT_EQ(panel.verdictLabel()->text(), QString::fromUtf8("合格"));
        EXPECT_EQ(bench.station().loop().state(), StationLoop::State::Halted);
        // isHidden() and not isVisible(): the window of this bench is not shown, so isVisible()
        // would be false whatever the panel did.
        EXPECT_FALSE(panel.failureLabel()->isHidden());
        EXPECT_FALSE(panel.acknowledgeButton()->isHidden());
        EXPECT_TRUE(panel.failureLabel()->styleSheet().contains("#d00000"));
        const QString said = panel.failureLabel()->text();
        EXPECT_TRUE(said.contains(failing == std::string(".vlk.") ? QString::fromUtf8("无法保存文档")
                                                                  : QString::fromUtf8("无法把报告写入")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(SystemErrorText(ENOSPC))) << said.toStdString();
        const QDir day(bench.dayFolder());
        // Each failure costs its own file alone. If the document fails the report is still
        // written, and the other way round.
        EXPECT_EQ(QFileInfo::exists(day.filePath("1042.vlk")), failing != std::string(".vlk."));
        EXPECT_EQ(QFileInfo::exists(day.filePath("1042.pdf")), failing != std::string(".pdf."));
        // The next scan waits for the operator; so does the scanner's Enter.
        bench.scan(QStringLiteral("T8-36W;1043"));
        // While the loop is halted a code is refused with a reason, and the halt remains.
        EXPECT_FALSE(bench.panel().refusalLabel()->text().isEmpty());
        EXPECT_EQ(bench.station().loop().state(), StationLoop::State::Halted);
        // Without focus the button cannot be pressed by the Enter that ends each scan;
        // acknowledging takes a deliberate click.
        EXPECT_EQ(panel.acknowledgeButton()->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(panel.acknowledgeButton(), Qt::LeftButton);
        EXPECT_EQ(bench.station().loop().state(), StationLoop::State::Ready);
        EXPECT_TRUE(panel.failureLabel()->isHidden());
        bench.scan(QStringLiteral("T8-36W;1043"));
        // The plain name without -2, because the scan of 1043 refused during the halt left nothing
        // behind.
        EXPECT_TRUE(QFileInfo::exists(day.filePath("1043.vlk")));
        EXPECT_EQ(bench.station().loop().state(), StationLoop::State::Ready);
    }
}

TEST(AppStation, APrintThatFailsStopsTheLoopToo)
{
    Station bench;
    ASSERT_TRUE(bench.started && bench.ok);
    // On a machine with a default printer the print might succeed, and a page would really come
    // out, so the test is skipped there.
    if (!QPrinterInfo::defaultPrinterName().isEmpty())
        GTEST_SKIP() << "this machine has a default printer";
    bench.memory.writeInt("Station", "print", 1);
    // With the PDF switched off, the failure in the panel can only come from the printer.
    bench.memory.writeInt("Station", "pdf", 0);
    ASSERT_TRUE(bench.enter());
    bench.scan(QStringLiteral("T8-36W;1042"));
    EXPECT_EQ(bench.station().loop().state(), StationLoop::State::Halted);
    EXPECT_TRUE(bench.panel().failureLabel()->text().startsWith(QString::fromUtf8("无法打印报告")))
        << bench.panel().failureLabel()->text().toStdString();
    // The document is kept all the same, and no report was asked for.
    const QDir day(bench.dayFolder());
    EXPECT_TRUE(QFileInfo::exists(day.filePath("1042.vlk")));
    EXPECT_FALSE(QFileInfo::exists(day.filePath("1042.pdf")));
}

TEST(AppStation, TheOperatorIsAskedOnceAndChangedWithOneClick)
{
    Station bench;
    ASSERT_TRUE(bench.started && bench.ok);
    bench.frame().show();
    {
        // Cancelled: no station mode.
        OperatorAnswer answer(QStringLiteral("Wang"), false);
        // The operator's name is a condition for the mode: cancelling the dialog makes the call
        // return false and leaves the window as it was.
        EXPECT_FALSE(bench.frame().enterStationMode(true));
        EXPECT_TRUE(answer.answered());
        EXPECT_FALSE(bench.station().active());
        // Looked up through the frame because bench.panel() dereferences a pointer that is not
        // there outside the mode.
        EXPECT_FALSE(bench.frame().findChild<StationPanel *>());
    }
    ASSERT_TRUE(bench.enter(QStringLiteral("Wang")));
    bench.scan(QStringLiteral("1"));
    bench.scan(QStringLiteral("2"));
    {
        OperatorAnswer answer(QStringLiteral("Li"));
        // The click does not return until the dialog is closed, so the answer has to be waiting
        // beforehand.
        QTest::mouseClick(bench.station().operatorButton(), Qt::LeftButton);
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(bench.station().operatorButton()->text(), QString::fromUtf8("操作员：Li"));
    bench.scan(QStringLiteral("3"));
    const auto rows = bench.rows("product_number, inspector");
    ASSERT_EQ(rows.size(), 3u);
    // The new name applies from the next unit on. Rows already written keep the operator who
    // tested them.
    EXPECT_EQ(rows[0][1].toString(), "Wang");
    EXPECT_EQ(rows[1][1].toString(), "Wang");
    EXPECT_EQ(rows[2][1].toString(), "Li");
}

TEST(AppStation, LeavingGivesTheWindowBackAsItWas)
{
    Station bench;
    ASSERT_TRUE(bench.started && bench.ok);
    bench.frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.frame()));
    // Writes each visible widget as class/name/x,y,WxH. The list is sorted, so only what is shown
    // and where counts, not the order of the children.
    const auto widgets = [&bench] {
        QStringList shown;
        for (QWidget *w : bench.frame().findChildren<QWidget *>())
            if (w->isVisible())
                shown << QString::fromLatin1(w->metaObject()->className()) + '/' + w->objectName() + '/' +
                             QString::number(w->geometry().x()) + ',' + QString::number(w->geometry().y()) +
                             ',' + QString::number(w->width()) + 'x' + QString::number(w->height());
        shown.sort();
        return shown;
    };
    const QStringList before = widgets();
    OperatorAnswer answer(QStringLiteral("Wang"));
    // Goes through the menu command, where enter() calls the frame directly; the same command
    // given again leaves the mode.
    ASSERT_TRUE(bench.frame().commands().execute(Cmd::StationMode));
    ASSERT_TRUE(answer.answered());
    EXPECT_TRUE(bench.station().active());
    // The fallback is the opposite of the expected value, here and after leaving, so a setting
    // that was not written fails the check.
    EXPECT_EQ(bench.memory.readInt("Station", "enabled", 0), 1);
    EXPECT_TRUE(bench.panel().isVisible());
    EXPECT_NE(widgets().join('\n').toStdString(), before.join('\n').toStdString());
    bench.scan(QStringLiteral("T8-36W;1"));
    ASSERT_TRUE(bench.frame().commands().execute(Cmd::StationMode));
    EXPECT_FALSE(bench.station().active());
    EXPECT_FALSE(bench.frame().menuAction(Cmd::StationMode)->isChecked());
    EXPECT_EQ(bench.memory.readInt("Station", "enabled", 1), 0);
    EXPECT_FALSE(bench.frame().findChild<StationPanel *>());
    EXPECT_FALSE(bench.frame().statusBar()->findChild<QToolButton *>("OperatorButton"));
    // Lets pending layout and deletion events run before the widgets are compared again.
    QApplication::processEvents();
    // The unit's page is shown, as after any input test; nothing else differs.
    const auto withoutPage = [](const QStringList &all) {
        // Leaves out the widgets of the result page, which the scan has rightly brought up and
        // which were not there at the start.
        QStringList kept;
        for (const QString &w : all)
            if (!w.startsWith("Canvas/") && !w.startsWith("CaptionLabel/") && !w.startsWith("GroupBox/") &&
                !w.startsWith("VerdictStrip") && !w.startsWith("QLabel/Verdict"))
                kept << w;
        return kept.join('\n').toStdString();
    };
    EXPECT_EQ(withoutPage(widgets()), withoutPage(before));
    // F3 is the ordinary F3 again: its page, no panel, no file.
    ASSERT_TRUE(bench.frame().commands().execute(Cmd::TestInput));
    EXPECT_FALSE(bench.frame().findChild<StationPanel *>());
    // The two files come from the one unit scanned in station mode. The ordinary input test just
    // run must not add a third.
    EXPECT_EQ(QDir(bench.dayFolder()).entryList(QDir::Files).size(), 2); // 1.vlk and 1.pdf
}

TEST(AppStation, ALineControllerSeesTheStationWaitingAndEachUnitUnderItsCode)
{
    TempMosquitto broker;
    ASSERT_TRUE(broker.start()) << broker.why().toStdString();
    MqttSubscriber sub(broker.port(), QStringLiteral("orvalt/line3/#"));
    // The subscription stands before the program starts, so no early message is lost.
    ASSERT_TRUE(sub.ready());
    Station bench;
    ASSERT_TRUE(bench.started && bench.ok);
    // The station's name is the middle part of the topics, which is why the subscriber listens
    // under orvalt/line3.
    bench.memory.writeText("Station", "name", "line3");
    bench.memory.writeText("MQTT", "host", "127.0.0.1");
    bench.memory.writeText("MQTT", "port", QString::number(broker.port()));
    // The settings are read by a window that starts with them.
    bench.app->ExitInstance(0);
    // The new object is built before the assignment destroys the old one, so the old program must
    // have been shut down first. The port override, limits and folders of the bench stay in force
    // for the second start.
    bench.app = std::make_unique<CVelkApp>(testsupport::binDir() + "orvalt");
    ASSERT_TRUE(bench.app->InitInstance({}, QLocale::Chinese, &bench.memory));
    ASSERT_TRUE(bench.enter());
    bench.scan(QStringLiteral("T8-36W;1042"));
    // A payload that is not a JSON object gives an empty string and so matches no state.
    const auto stateOf = [](const MqttSubscriber::Message &m) {
        return QJsonDocument::fromJson(m.payload).object().value("state").toString();
    };
    // The unit under its code; then the station waiting for the next one.
    // The window's idle work says the state, so its events are handled while the messages come.
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] {
            // Station states sent before the result do not count: one must follow a result that
            // carries this code. The list is gone through from its beginning at each poll.
            bool result = false;
            for (const auto &m : sub.messages()) {
                if (m.topic == QLatin1String("orvalt/line3/result"))
                    result = QJsonDocument::fromJson(m.payload).object().value("serial").toString() ==
                             "T8-36W;1042";
                else if (result && stateOf(m) == QLatin1String("station"))
                    return true;
            }
            return false;
        },
        testsupport::kConditionBoundMs));
    // Leaving station mode, the bench is idle again.
    bench.station().leave(false);
    // Runs the window's idle work by hand, as that is what publishes the changed state.
    bench.frame().refreshCommandUi();
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] {
            const auto messages = sub.messages();
            // Only the newest message is looked at, since idle may well have been sent before the
            // mode was entered.
            return !messages.empty() && stateOf(messages.back()) == QLatin1String("idle");
        },
        testsupport::kConditionBoundMs));
}

TEST(AppStation, TheCommandLineAndTheStoredSettingStartInStationMode)
{
    {
        // In a block of its own, so this bench has cleaned up its process-wide settings before the
        // next one installs its own.
        Station bench(BallastKind::Healthy, SimFault::None, 0, {});
        ASSERT_TRUE(bench.ok);
        EXPECT_FALSE(bench.station().active());
    }
    // Declared before the bench because the dialog comes up inside the constructor, during
    // InitInstance.
    OperatorAnswer answer(QStringLiteral("Wang"));
    Station bench(BallastKind::Healthy, SimFault::None, 0, {QStringLiteral("--station")});
    ASSERT_TRUE(bench.ok);
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(bench.station().active());
    EXPECT_EQ(bench.frame().view().state().product.inspector, "Wang");
    // --station is for this run: it does not make the next start a station's.
    EXPECT_EQ(bench.memory.readInt("Station", "enabled", 7), 0);
}

} // namespace

namespace {

// Runs a program to its end within the bound; its standard output.
QByteArray runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    // The environment is given for each call because the tools must reach the test's own display
    // and not the one the test runs on. Error output is not returned.
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Also false when the program could not be started. In either case the result is whatever was
    // printed so far, perhaps nothing.
    if (!p.waitForFinished(testsupport::kConditionBoundMs)) {
        p.kill();
        p.waitForFinished();
    }
    return p.readAllStandardOutput();
}

// The first window whose name is `name`, as xdotool finds it; empty until there is one.
QString findWindow(const QString &xdotool, const QString &name, const QProcessEnvironment &env)
{
    // xdotool prints one window id per line: "123\n456\n" gives "123", and no match gives an empty
    // string. The name is a regular expression, so callers anchor it with ^ and $.
    return QString::fromLatin1(runTool(xdotool, {"search", "--name", name}, env))
        .section('\n', 0, 0)
        .trimmed();
}

TEST(AppStationWindow, AnOperatorScansAUnitIntoTheProgramOnARealDisplay)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    const QString import = QStandardPaths::findExecutable("import");
    // Missing tools fail the test and do not skip it, so the check cannot drop out unnoticed.
    ASSERT_FALSE(xvfb.isEmpty() || xdotool.isEmpty() || import.isEmpty())
        << "scripts/deps.sh installs xvfb, xdotool and imagemagick";

    // A display of the test's own: the server picks a free number and says which.
    QProcess server;
    // With -displayfd 1 the server writes its number to standard output once it is ready for
    // clients, so the number also serves as the start signal.
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray number;
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        server.waitForReadyRead(50);
        // The number may arrive in pieces, so it is gathered until the line ends. A server that
        // has died ends the wait too.
        number += server.readAllStandardOutput();
        return number.contains('\n') || server.state() == QProcess::NotRunning;
    }));
    const QString display = ':' + QString::fromLatin1(number.trimmed());
    // "99\n" becomes ":99". If the server died without a number only ":" is left, one character,
    // and the test stops here.
    ASSERT_GT(display.size(), 1);

    QTemporaryDir home;
    const QString units = home.filePath("units");
    {
        // The path has to agree with HOME and XDG_CONFIG_HOME set below, or the program would not
        // find these settings. The block ends the store's life before the program starts.
        IniSettingsStore ini(home.filePath(".config/Local AppWizard-Generated Applications/Orvalt.ini"));
        ini.writeText("Station", "folder", units);
        ini.writeInt("Station", "pdf", 1);
        ini.writeText("INI", "Type", "T8-36W");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    // Chooses the X11 platform outright, as the test's own environment may name one that draws no
    // real window.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("CUPS_SERVER", "/nonexistent/cups.sock");
    // English is needed because the windows are found by their titles. LC_ALL and LC_MESSAGES take
    // precedence over LANG, so both are removed.
    env.insert("LANG", "C");
    env.remove("LC_ALL");
    env.remove("LC_MESSAGES");
    QProcess orvalt;
    orvalt.setProcessEnvironment(env);
    orvalt.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    orvalt.start(testsupport::binDir() + "orvalt", {"--simulate", "--station"});
    ASSERT_TRUE(orvalt.waitForStarted());

    // The operator's name, asked once in its own dialog.
    QString dialog;
    EXPECT_TRUE(testsupport::processEventsUntil([&] {
        dialog = findWindow(xdotool, "^Station mode$", env);
        return !dialog.isEmpty();
    }));
    // No window manager runs on this display, so nothing gives a new window the keyboard unless
    // the test does. --sync waits until the focus has really moved.
    runTool(xdotool, {"windowfocus", "--sync", dialog}, env);
    runTool(xdotool, {"type", "--delay", "10", "Wang"}, env);
    runTool(xdotool, {"key", "Return"}, env);
    // Then the scanner: the code and Enter into the unit field, which has the focus.
    QString window;
    EXPECT_TRUE(testsupport::processEventsUntil([&] {
        window = findWindow(xdotool, "Orvalt$", env);
        // Waits for the dialog to be gone as well, or the code could be typed while the name is
        // still being asked.
        return !window.isEmpty() && findWindow(xdotool, "^Station mode$", env).isEmpty();
    }));
    runTool(xdotool, {"windowfocus", "--sync", window}, env);
    runTool(xdotool, {"type", "--delay", "10", "T8-36W;1042"}, env);
    runTool(xdotool, {"key", "Return"}, env);

    const QDir day(units + "/T8-36W/" + QDate::currentDate().toString(Qt::ISODate));
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] {
            // The size of a missing file is 0, so this tests for existence and content at once.
            return QFileInfo(day.filePath("1042.vlk")).size() > 0 &&
                   QFileInfo(day.filePath("1042.pdf")).size() > 0;
        },
        testsupport::kConditionBoundMs));
    // What the screen shows: the large green PASS over the pages.
    const QString shot = testsupport::outputDir() + "station_xvfb.png";
    runTool(import, {"-display", display, "-window", "root", shot}, env);
    const QImage screen(shot);
    ASSERT_FALSE(screen.isNull());
    int green = 0;
    // Counts pure #008000 in the upper left part of the screen, at most 800 by 320 pixels. The
    // smoothed edges of letters do not match exactly, and 2000 is under one per cent of that area,
    // well within reach of large type only.
    for (int y = 60; y < 380 && y < screen.height(); ++y)
        for (int x = 0; x < 800 && x < screen.width(); ++x)
            green += screen.pixelColor(x, y) == QColor(0x00, 0x80, 0x00);
    EXPECT_GT(green, 2000);

    ProductRecord product;
    auto record = std::make_unique<TestRecord>();
    QString reason;
    EXPECT_TRUE(DocumentFile::load(day.filePath("1042.vlk"), product, *record, &reason))
        << reason.toStdString();
    EXPECT_EQ(product.inspector, "Wang");
    EXPECT_EQ(product.number, 1042);

    // The program has no reason to end by itself, so it is killed, and before its display is taken
    // away. The server gets five seconds to close in an orderly way.
    orvalt.kill();
    orvalt.waitForFinished();
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
}

} // namespace
