/*
 * Runs a list of measurement tests without a window and turns their outcome into an exit status,
 * an optional report, a saved document, a history and a JSON summary. The option parser fills a
 * request; the run loads the stored settings into its own view state, applies the product
 * assignments and executes the window's test commands in order. Those commands call back into a
 * host object, which passes each completed section to the history and the live publisher and
 * stores the verdict in the current result. Files are written only after the loop, and the process
 * entry point sets up the global settings store and port overrides around it all.
 */
#include "batch/BatchRun.h"

#include "batch/HeadlessReport.h"
#include "batch/HistoryJudgement.h"
#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "control/Options.h"
#include "control/TestCommands.h"
#include "control/TestKinds.h"
#include "history/ResultsHistory.h"
#include "link/LinkRunner.h"
#include "link/LinkUi.h"
#include "live/LivePublisher.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/PortNames.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "record/CVelkDoc.h"
#include "record/DocumentController.h"
#include "record/JsonWriter.h"
#include "record/RecordExport.h"
#include "record/RecordFields.h"
#include "sim/EmbeddedSimulator.h"
#include "trust/AuditTrail.h"
#include "trust/CalibrationDue.h"
#include "trust/GoldenUnit.h"
#include "trust/ProductionGate.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

struct BatchTestRow {
    // Only the pointer is kept, so the name has to live as long as the table, which is until the
    // program ends.
    const char *name;
    BatchTest command;
};

// The test of each kind alone, as the catalogue of test kinds names it, then the combined tests.
const std::vector<BatchTestRow> &batchTests()
{
    // Built on the first call and shared afterwards, so references and row pointers taken from it
    // stay valid. The order of the rows is the order in which the error messages list the names.
    static const std::vector<BatchTestRow> rows = [] {
        std::vector<BatchTestRow> r;
        for (const TestKind &kind : TestKinds())
            r.push_back({kind.name, kind.command});
        r.push_back({"io", Cmd::TestInputOutput});
        r.push_back({"full", Cmd::TestFull});
        return r;
    }();
    return rows;
}

QString testNames()
{
    QStringList names;
    for (const BatchTestRow &row : batchTests())
        names << QLatin1String(row.name);
    return names.join(tx(", ", "、"));
}

// The text is passed as an argument and not as the format, so a percent sign in a path or a
// message prints as it is. Standard error is used because standard output may be carrying the
// JSON.
void printLine(const QString &text)
{
    std::fprintf(stderr, "orvalt: %s\n", text.toLocal8Bit().constData());
}

const char *statusName(BatchTestStatus status)
{
    // There is no default case, so a compiler that checks switches can point out a status added
    // without a name. The return below the switch serves only a value outside the enumeration.
    switch (status) {
    case BatchTestStatus::NotRun: return "not-run";
    case BatchTestStatus::Completed: return "completed";
    case BatchTestStatus::Failed: return "failed";
    case BatchTestStatus::Cancelled: return "cancelled";
    case BatchTestStatus::Refused: return "refused";
    }
    return "failed";
}

// The save of the window without its dialogs: the file is the one the command line names, and
// the product record stays as the settings and --product made it.
class FixedSavePath : public FileDialogs {
public:
    explicit FixedSavePath(const QString &path) : path(path) {}
    // The run never asks to open a document; it calls only the controller's save, which uses the
    // path below.
    QString askOpenPath() override { return QString(); }
    QString askSavePath(const QString &) override { return path; }

private:
    QString path;
};

class KeepProductRecord : public ProductRecordEditor {
public:
    void editProductRecord(ProductRecord &) override {}
};

// The history's status-bar sentences, on standard error.
class PrintedNotices : public HistoryNotices {
public:
    void showHistoryNotice(const QString &text) override { printLine(text); }
};

// Ctrl+C and SIGTERM end the test that runs as the prompt's Cancel does, so the port is closed,
// the completed tests reach the history and the JSON says what happened. A second signal ends the
// program at once.
class StopSignals {
public:
    StopSignals()
    {
        // The flag is static and outlives the object, so it is cleared before the handlers go in.
        // Otherwise a stop left from an earlier object would cancel the new run at once.
        requestedFlag = false;
        struct sigaction action {};
        // A lambda without captures converts to the plain function pointer that sigaction needs.
        // It does nothing but store to an atomic, since very little else is allowed inside a
        // signal handler.
        action.sa_handler = [](int) { requestedFlag = true; };
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND puts the default action back as the handler is entered, which is why a
        // second signal of the same kind ends the program. SA_RESTART lets restartable system
        // calls resume, so they do not fail with EINTR in code that knows nothing of the stop.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigaction(SIGINT, &action, &previousInt);
        sigaction(SIGTERM, &action, &previousTerm);
    }
    ~StopSignals()
    {
        // The former handlers come back here, so the object has to live exactly as long as the
        // stop request should be honoured.
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGTERM, &previousTerm, nullptr);
    }
    // A copy would put the former handlers back twice, the first time while the other object still
    // counts on its own.
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Static, so that its address fits the plain function pointer setCancelCheck takes.
    static bool requested() { return requestedFlag; }

private:
    // The handler has no object to reach, so the flag belongs to the class. Two objects alive
    // together would share it, and the second would reset it.
    static inline std::atomic<bool> requestedFlag{false};
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
};
// An atomic built on a lock could deadlock if the signal interrupted the thread that holds that
// lock.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

} // namespace

// The reverse of the name lookup in ParseBatchTests. A command id outside the table gives an empty
// string.
QString BatchTestName(BatchTest test)
{
    for (const BatchTestRow &row : batchTests()) {
        if (row.command == test)
            return QLatin1String(row.name);
    }
    return QString();
}

bool ParseBatchTests(const QString &text, std::vector<BatchTest> *tests, QString *error)
{
    // The list is collected here and moved out only at the end, so the caller's vector is
    // untouched when an item is wrong.
    std::vector<BatchTest> parsed;
    // Splitting keeps empty parts, and an empty text gives one empty item. Both "" and "input,,io"
    // therefore reach the error for a missing name, while "Input, IO" is read as two tests.
    for (const QString &item : text.split(',')) {
        const QString name = item.trimmed();
        const BatchTestRow *found = nullptr;
        for (const BatchTestRow &row : batchTests()) {
            if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
                found = &row;
        }
        if (!found) {
            *error = name.isEmpty()
                         ? tx("The option --batch needs the tests to run, separated by commas: %1.",
                              "选项 --batch 需要要运行的测试，以逗号分隔：%1。")
                               .arg(testNames())
                         : tx("Unknown test \"%1\" for --batch: the tests are %2.",
                              "--batch 中无法识别的测试“%1”：可用的测试为 %2。")
                               .arg(name, testNames());
            return false;
        }
        parsed.push_back(found->command);
    }
    *tests = std::move(parsed);
    return true;
}

QStringList ProductKeys()
{
    // The positions matter: ApplyProductAssignment uses the index in this list as its field
    // number, from 0 for type to 7 for printNames. A key inserted or moved here needs the same
    // change there.
    return {QStringLiteral("type"),        QStringLiteral("number"),    QStringLiteral("manufacturer"),
            QStringLiteral("temperature"), QStringLiteral("humidity"),  QStringLiteral("inspector"),
            QStringLiteral("checker"),     QStringLiteral("printNames")};
}

bool ApplyProductAssignment(ProductRecord &product, const QString &assignment, QString *error)
{
    const qsizetype equals = assignment.indexOf('=');
    // This catches both a missing "=" (-1) and an empty key (0). Only the first "=" separates, so
    // "type=A=B" sets the type to "A=B".
    if (equals <= 0) {
        *error = tx("The option --product needs KEY=VALUE, with KEY one of %1: %2",
                    "选项 --product 需要“键=值”，键为 %1 之一：%2")
                     .arg(ProductKeys().join(tx(", ", "、")), assignment);
        return false;
    }
    const QString key = assignment.left(equals);
    const QString value = assignment.mid(equals + 1);
    const QStringList keys = ProductKeys();
    const auto known = std::find_if(
        keys.begin(), keys.end(), [&](const QString &k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
    if (known == keys.end()) {
        *error = tx("Unknown product field \"%1\" for --product: the fields are %2.",
                    "--product 中无法识别的产品字段“%1”：字段为 %2。")
                     .arg(key, keys.join(tx(", ", "、")));
        return false;
    }
    // The index in ProductKeys selects the rule and the target: "number=12" gives 1, "Checker=Li"
    // gives 6.
    const int field = int(known - keys.begin());

    // The dialog's rules for the number and the two names; the other texts take anything.
    ProductRecordTexts texts;
    // The check looks at all three texts together, so a field not being assigned gets a harmless
    // value: 1 for the number, empty for the names. A complaint can then only concern the assigned
    // field.
    texts.number = field == 1 ? value : QStringLiteral("1");
    if (field == 5)
        texts.inspector = value;
    if (field == 6)
        texts.checker = value;
    const ProductRecordCheck check = CheckProductRecordTexts(texts);
    if (check.control != ControlNone) {
        *error = tx("--product %1: %2", "--product %1：%2").arg(assignment, check.message);
        return false;
    }
    // Compared as text, so "01" or " 1" is refused and the toInt below has only 0 or 1 to convert.
    if (field == 7 && value != QLatin1String("0") && value != QLatin1String("1")) {
        *error =
            tx("--product %1: printNames is 0 or 1.", "--product %1：printNames 为 0 或 1。").arg(assignment);
        return false;
    }
    // The product is first touched here, after every check, which is how a refused assignment
    // leaves it unchanged.
    switch (field) {
    case 0: product.type = value; break;
    case 1: product.number = check.number; break;
    case 2: product.manufacturer = value; break;
    case 3: product.temperature = value; break;
    case 4: product.humidity = value; break;
    case 5: product.inspector = value; break;
    case 6: product.checker = value; break;
    // Only field 7, printNames, is left for this case.
    default: product.printNames = value.toInt(); break;
    }
    return true;
}

// On entry i is at the option, and after Read it is at the last word used, so the caller's loop
// can simply step on. NotBatch leaves i where it was, for the caller to try its own options.
BatchOptions::Outcome BatchOptions::read(const QStringList &arguments, qsizetype &i, QString *error)
{
    const QString &arg = arguments[i];
    if (arg == QLatin1String("--batch")) {
        std::vector<BatchTest> parsed;
        // With no word after --batch an empty text goes in, and the parser answers with the
        // message that lists the tests.
        if (!ParseBatchTests(i + 1 < arguments.size() ? arguments[i + 1] : QString(), &parsed, error))
            return Wrong;
        // A repeated --batch replaces the earlier list and does not add to it.
        tests = std::move(parsed);
        ++i;
    } else if (arg == QLatin1String("--save") || arg == QLatin1String("--json")) {
        const bool save = arg == QLatin1String("--save");
        // The next word is taken whatever it starts with, because "-" is a valid value for --json.
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
            *error = save ? tx("The option --save needs the name of the document to write.",
                               "选项 --save 需要要写入的文档名。")
                          : tx("The option --json needs the name of the JSON file to write, or - for "
                               "standard output.",
                               "选项 --json 需要要写入的 JSON 文件名，或用 - 表示标准输出。");
            return Wrong;
        }
        (save ? batch.savePath : batch.jsonPath) = arguments[++i];
        if (first.isEmpty())
            first = arg;
    } else if (arg == QLatin1String("--golden")) {
        batch.golden = true;
        if (first.isEmpty())
            first = arg;
    } else if (arg == QLatin1String("--product")) {
        // One KEY=VALUE or several: in a batch run no document follows, so every word with an
        // "=" up to the next option belongs here.
        ProductRecord check;
        // The loop body runs before its condition is tested, so the first word must be an
        // assignment and is reported if it is not. With "--product type=X number=5 --json -" it
        // takes two words and leaves i on "number=5".
        do {
            const QString assignment = i + 1 < arguments.size() ? arguments[i + 1] : QString();
            // The scratch record serves only to find mistakes while the command line is read. The
            // run applies the same texts later, over the record from the settings.
            if (!ApplyProductAssignment(check, assignment, error))
                return Wrong;
            batch.product << assignment;
            ++i;
        } while (i + 1 < arguments.size() && !arguments[i + 1].startsWith('-') &&
                 arguments[i + 1].indexOf('=') > 0);
        if (first.isEmpty())
            first = arg;
    } else {
        return NotBatch;
    }
    return Read;
}

BatchRequest BatchOptions::request(const QString &pdfPath) const
{
    // Works on a copy, so it can be called repeatedly. Without --batch the list of tests stays
    // empty.
    BatchRequest request = batch;
    if (tests)
        request.tests = *tests;
    request.pdfPath = pdfPath;
    return request;
}

// The boxes on standard error as a tool prints them, the confirmations answered yes; the texts of
// the other boxes are kept with the test that showed them.
class BatchRun::Sink : public PrintingMessageSink {
public:
    MsgResult show(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons) override
    {
        // Outside a test collect is null, so boxes shown later, such as those of the save, are
        // printed but belong to no test.
        if (icon != MsgIcon::Question && collect)
            collect->append(text);
        return PrintingMessageSink::show(text, caption, icon, buttons);
    }
    // Points into the result of the running test; run() sets it before the test and clears it
    // after.
    QStringList *collect = nullptr;
};

// The link's view of the run: the start tests' prompts on standard error, once each, while the
// markers are awaited; a stop request is the prompt's Cancel.
class BatchRun::Ui : public NullLinkUi {
public:
    explicit Ui(BatchRun &run) : run(run) {}
    void setPromptText(const QString &text) override { prompt = text; }
    void showPrompt() override { printPrompt(); }
    void repaintPrompt() override { printPrompt(); }
    // Forgetting the last text lets the same prompt be printed again when a later test shows it.
    void removePrompt() override { shown.clear(); }
    bool cancelRequested() override { return run.cancelled(); }

private:
    void printPrompt()
    {
        // The link may repaint an unchanged prompt while it waits, and only a changed text gets a
        // new line. An empty prompt at the start equals shown and prints nothing.
        if (prompt == shown)
            return;
        shown = prompt;
        // The blanks lay the text out in the prompt window; a terminal line needs one each.
        printLine(prompt.simplified());
    }
    BatchRun &run;
    QString prompt;
    QString shown;
};

// The test commands' host: no window, no pages, no repeat timer; completed steps go to the
// history and the verdict to the test that runs.
class BatchRun::Host : public TestHost {
public:
    Host(BatchRun &run, Ui &ui) : run(run), ui(ui) {}
    ViewState &state() override { return *run.view; }
    bool runLink(LinkOperation operation) override
    {
        ViewState &s = *run.view;
        return RunLinkOperation(operation, s.commPort, s.receiveBuffer, ui);
    }
    bool linkCancelled() override { return run.cancelled(); }
    void beginWaitCursor() override {}
    void endWaitCursor() override {}
    void switchToPage(int page) override { run.view->displayPage = page; }
    void drawPage(int) override {}
    void setModified() override {}
    // One completed section is judged, marked, stored and published here, in that order. A
    // combined test can come through more than once, with a different section each time.
    void testCompleted(SectionFlags section) override
    {
        // Sections accumulate, so the JSON and the golden verdict cover all that this test has
        // filled and not just its last step.
        if (current)
            current->sections |= section;
        const ViewState &s = *run.view;
        // Taken once, so the history row and the live message carry the same time.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Verdict verdict = JudgeTest(s.record, s.product.type, section);
        HistoryJudgement judgement = HistoryJudgementOf(verdict);
        if (run.request.golden) {
            // A golden check is judged by its reference alone.
            const GoldenVerdict v = goldenVerdict(section);
            judgement = HistoryJudgement(v.summary);
            judgement.passed = v.passed;
        }
        // Comes after the golden branch, which replaces the whole judgement; marks set earlier
        // would be lost with it.
        MarkTrust(&judgement, settings(), s.product.type, QDate::currentDate());
        if (run.request.golden)
            if (const auto reference = goldenStore().reference(s.product.type))
                judgement.goldenUid = reference->uid;
        // The history goes first because the live message carries the uid of its row. Without a
        // history the uid is empty and the publishing still takes place.
        const QString uid =
            run.history ? run.history->recordTest(section, s.record, s.product, s.commPort, judgement, now)
                        : QString();
        if (run.live)
            run.live->publishTest(MakeLiveTest(section, s.record, s.product, s.commPort, verdict, uid, now,
                                               current ? current->messages : QStringList()));
    }
    GoldenVerdict goldenVerdict(std::uint8_t sections)
    {
        const ViewState &s = *run.view;
        const std::optional<GoldenReference> reference = goldenStore().reference(s.product.type);
        // Without a reference the result is a default GoldenVerdict. In a golden check
        // productionRefusal turns such a product type away beforehand.
        return reference ? JudgeGolden(*reference, s.record, sections, settings()) : GoldenVerdict{};
    }
    // Storing the verdict is what later lets runTest count the test as completed. In a golden
    // check the sections collected so far are judged together, and that one outcome is recorded
    // through goldenChecked.
    void showVerdict(const Verdict &verdict) override
    {
        if (!current)
            return;
        current->verdict = verdict;
        if (run.request.golden) {
            const GoldenVerdict v = goldenVerdict(current->sections);
            current->golden = v.summary;
            current->goldenPassed = v.passed;
            run.goldenChecked(v);
        }
    }
    int setTimer(int, int) override { return 0; }
    void killTimer(int) override {}
    // An empty text lets the test go ahead; any other text is the reason for refusing it.
    QString productionRefusal() override
    {
        const ViewState &s = *run.view;
        // A calibration file changed behind the program's back is recorded before a test uses it.
        if (run.history)
            AuditCalibrationFiles(*run.history, settings(), g_appDir);
        // An ordinary test passes the full production gate. A golden check must not, or an overdue
        // check would block the very run that renews it.
        if (!run.request.golden)
            return ProductionRefusal(settings(), QDate::currentDate(), s.product.type);
        // A golden check is what a due check waits for; it needs a reference and a calibration in date.
        const CalibrationDue due = ReadCalibrationDue(settings(), QDate::currentDate());
        if (due.refusesTests())
            return due.message();
        if (!goldenStore().reference(s.product.type))
            return tx("The product type \"%1\" has no golden reference.", "产品型号“%1”没有标准样品。")
                .arg(s.product.type);
        return QString();
    }
    // Sets the flag that runTest looks at first, and keeps the reason among the messages, from
    // which run() prints it.
    void testRefused(const QString &reason) override
    {
        if (current) {
            current->refused = true;
            current->messages << reason;
        }
    }

    // Set by run() for the length of one test. The callbacks test it for null because nothing is
    // being collected at other times.
    BatchTestResult *current = nullptr;

private:
    BatchRun &run;
    Ui &ui;
};

BatchRun::BatchRun(const BatchRequest &request, const QString &commPort, ResultsHistory *history)
    : request(request), history(history), view(std::make_unique<ViewState>())
{
    // The options and the product record as the window reads them at start-up.
    ReadSaveSettings(*view);
    ReadIniSettings(*view);
    // Has to follow the reading of the settings, which would otherwise put the stored port back
    // over the one named for this run.
    if (!commPort.isEmpty())
        view->commPort = commPort;
    // One result for each requested test, in the same order, so a test named twice has two
    // entries. The vector does not grow afterwards, which keeps the pointers that the host and the
    // sink take into it valid.
    for (BatchTest test : request.tests) {
        BatchTestResult result;
        result.test = test;
        tests.push_back(std::move(result));
    }
}

BatchRun::~BatchRun() = default;

void BatchRun::goldenChecked(const GoldenVerdict &verdict)
{
    const QString type = view->product.type;
    const std::optional<GoldenReference> reference = goldenStore().reference(type);
    // With no reference there is no unit to attribute the check to, so nothing is recorded.
    if (!reference)
        return;
    QString reason;
    // A check that cannot be stored is only reported: it changes no exit status, and the audit
    // event below is still written.
    if (!goldenStore().recordCheck(type, {reference->uid, QDateTime::currentDateTimeUtc(), verdict.passed},
                                   &reason))
        printLine(tx("The golden check could not be kept: %1", "无法保存标准样品校验结果：%1").arg(reason));
    if (history)
        history->recordAudit(MakeAuditEvent(QStringLiteral("operator"), QStringLiteral("golden"),
                                            reference->uid, QString(),
                                            type + QStringLiteral(": ") + verdict.summary));
}

bool BatchRun::cancelled() const
{
    // Without a check installed the run can't be cancelled.
    return cancelCheck && cancelCheck();
}

int BatchRun::run()
{
    // BatchRequest is a plain struct that any caller can fill, so the assignments are checked
    // again here. A wrong one ends the run before any test, and no JSON is written.
    for (const QString &assignment : request.product) {
        QString error;
        if (!ApplyProductAssignment(view->product, assignment, &error)) {
            printLine(error);
            return BatchWrongArguments;
        }
    }
    Sink sink;
    // From here on the boxes go to the sink. The order of these locals matters: each is destroyed
    // before the ones above it, so the command table goes before the host it was defined with, and
    // the redirection ends before the sink does.
    ScopedMessageSink boxes(&sink);
    Ui ui(*this);
    Host host(*this, ui);
    CommandTable commands;
    DefineTestCommands(commands, host);

    bool complete = true;
    bool limitsFailed = false;
    bool refused = false;
    bool notJudged = false;
    for (BatchTestResult &result : tests) {
        // After the first test that does not complete, the others keep the status NotRun and still
        // appear in the JSON.
        if (!complete) {
            printLine(tx("%1: not run, as a test before it did not complete.",
                         "%1：未运行，因为之前的测试没有完成。")
                          .arg(BatchTestName(result.test)));
            continue;
        }
        sink.collect = &result.messages;
        host.current = &result;
        // A stop that arrives between two tests is caught here, before the next one touches the
        // link.
        if (cancelled())
            result.status = BatchTestStatus::Cancelled;
        else
            runTest(result, commands);
        host.current = nullptr;
        sink.collect = nullptr;
        const QString name = BatchTestName(result.test);
        switch (result.status) {
        case BatchTestStatus::Completed:
            if (request.golden) {
                // A failed golden check shares the flag of the acceptance limits, so it also ends
                // with status 3.
                limitsFailed = limitsFailed || !result.goldenPassed;
                printLine(tx("%1: %2", "%1：%2").arg(name, result.golden));
                break;
            }
            // The verdict can be dereferenced because runTest gives the status Completed only when
            // there is one. Neither a failed limit nor a missing judgement stops the remaining
            // tests.
            limitsFailed = limitsFailed || result.verdict->failed();
            notJudged = notJudged || result.verdict->notJudged();
            printLine(tx("%1: %2", "%1：%2").arg(name, VerdictStatusText(*result.verdict, INT_MAX)));
            break;
        case BatchTestStatus::Cancelled:
            printLine(tx("%1: the test was cancelled.", "%1：测试已取消。").arg(name));
            complete = false;
            break;
        case BatchTestStatus::Refused:
            printLine(tx("%1: the test was refused. %2", "%1：测试被拒绝。%2")
                          .arg(name, result.messages.join(' ')));
            complete = false;
            refused = true;
            break;
        default:
            printLine(tx("%1: the test failed.", "%1：测试失败。").arg(name));
            complete = false;
            break;
        }
    }

    bool written = true;
    const auto notWritten = [](const QString &path) {
        printLine(
            tx("\"%1\" was not written, as a test did not complete.", "“%1”没有写入，因为有测试没有完成。")
                .arg(QDir::toNativeSeparators(path)));
    };
    // The report first: saving drops the input-start results, which the report of the run shows.
    if (!request.pdfPath.isEmpty()) {
        if (complete)
            written = writeReport() && written;
        else
            notWritten(request.pdfPath);
    }
    if (!request.savePath.isEmpty()) {
        // The call stands before written in the condition, so the document is saved even when the
        // report could not be.
        if (complete)
            written = saveDocument() && written;
        else
            notWritten(request.savePath);
    }
    // The first matching line wins, so the order is the priority. With one test outside its limits
    // and another not judged the status is 4; if a third then fails on the link it is 1.
    int status = refused                 ? BatchTestRefused
                 : !complete || !written ? BatchTestFailed
                 : notJudged             ? BatchNotJudged
                 : limitsFailed          ? BatchLimitsFailed
                                         : BatchSucceeded;
    // The writer is ended here, so that the JSON and the status tell whether every result was kept.
    if (history) {
        // Must come after the save, whose callback still hands the document's path to the history.
        const ResultsHistory::Outcome kept = history->finish();
        if (kept.unkeptRows > 0) {
            printLine(tx("%1 results were kept neither in the results history nor on this computer: %2",
                         "有 %1 条结果既未写入测试结果历史记录，也未能保存在本机：%2")
                          .arg(kept.unkeptRows)
                          .arg(kept.reason));
            // Overrides every other status, a refusal included, since lost results matter more
            // than how the tests ended.
            status = BatchResultsNotKept;
        }
    }
    // The JSON is attempted whatever the status, as its call comes before the comparison. If it
    // can't be written a status of 5 stays, and any other becomes 1.
    if (!request.jsonPath.isEmpty() && !writeJson(status) && status != BatchResultsNotKept)
        status = BatchTestFailed;
    return status;
}

// The order of the questions decides the status. A refusal comes first; a full verdict comes
// before the stop request, so a signal arriving after the last step does not turn a completed test
// into a cancelled one.
void BatchRun::runTest(BatchTestResult &result, CommandTable &commands)
{
    result.simulated = portDeviceSource(view->commPort) == PortSource::Simulator;
    const bool ran = commands.execute(result.test);
    // A copy, because later tests go on changing the shared record, and the JSON has to show each
    // test's values as they were when it ended.
    result.record = std::make_shared<const TestRecord>(view->record);
    // A test command hands over its verdict only when every step of it succeeded.
    if (result.refused)
        result.status = BatchTestStatus::Refused;
    else if (ran && result.verdict)
        result.status = BatchTestStatus::Completed;
    else if (cancelled())
        result.status = BatchTestStatus::Cancelled;
    else
        result.status = BatchTestStatus::Failed;
}

bool BatchRun::writeReport()
{
    QString message;
    // One completed test on the simulator is enough for the whole report to be passed on as
    // simulated.
    const bool simulated = std::any_of(tests.begin(), tests.end(), [](const BatchTestResult &t) {
        return t.simulated && t.status == BatchTestStatus::Completed;
    });
    if (!WriteHeadlessReportPdf(request.pdfPath, view->record, view->product, &message, simulated)) {
        printLine(message);
        return false;
    }
    // Stored only on success; an empty path is what makes the JSON say null. The absolute form
    // holds wherever the reader of the JSON runs.
    reportWritten = QFileInfo(request.pdfPath).absoluteFilePath();
    return true;
}

bool BatchRun::saveDocument()
{
    CVelkDoc doc;
    // The document gets pointers to the run's own records, so what it does to them on saving is
    // seen by whatever reads the view state afterwards.
    doc.setRecords(&view->record, &view->product);
    FixedSavePath files(request.savePath);
    KeepProductRecord editor;
    DocumentController controller(doc, files, editor);
    controller.saved = [this](const QString &path) {
        if (history)
            history->documentSaved(path);
    };
    // The save's own box says why it failed.
    if (!controller.fileSaveAs())
        return false;
    // Taken from the document after the save, so the JSON names the path the document itself
    // holds.
    documentWritten = doc.pathName();
    return true;
}

bool BatchRun::writeJson(int exitStatus)
{
    const std::string text = json(exitStatus);
    // The run's own lines go to standard error, so a program reading standard output gets the JSON
    // alone.
    if (request.jsonPath == QLatin1String("-")) {
        // A full disk or a closed pipe behind standard output is a failure, not a silent success.
        if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
            return true;
        printLine(tx("Cannot write to standard output: %1", "无法写入标准输出：%1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    QString reason;
    if (WriteOutputFile(request.jsonPath, QByteArray::fromStdString(text), &reason))
        return true;
    printLine(tx("Cannot write \"%1\".\n%2", "无法写入“%1”。\n%2")
                  .arg(QDir::toNativeSeparators(request.jsonPath), reason));
    return false;
}

std::string BatchRun::json(int exitStatus) const
{
    JsonWriter json(JsonWriter::Layout::MembersOnLines);
    json.reserve(64 * 1024);
    json.beginObject();
    json.key("product");
    WriteProductJson(json, view->product);
    json.member("port", view->commPort);
    json.member("device", portDevicePath(view->commPort));
    json.key("simulated");
    // This describes the port of the run, while the flag inside each test was taken when that test
    // started and stays false for one that never did.
    json.value(portDeviceSource(view->commPort) == PortSource::Simulator);
    json.key("tests");
    json.beginArray();
    for (const BatchTestResult &t : tests) {
        json.beginObject();
        json.member("kind", BatchTestName(t.test));
        json.member("status", statusName(t.status));
        json.key("simulated");
        json.value(t.simulated);
        json.key("messages");
        json.beginArray();
        for (const QString &m : t.messages)
            json.value(m);
        json.endArray();
        json.key("verdict");
        // A golden check reports its own text in place of the summary against the limits. A test
        // without a verdict gets null, whatever its status.
        if (t.verdict && request.golden)
            json.value(t.golden);
        else if (t.verdict)
            json.value(t.verdict->summary());
        else
            json.null();
        json.key("results");
        json.beginObject();
        // The results object is always present. A test that never started has no record and a
        // refused one has no sections, so both give an empty object.
        for (const RecordSection &s : RecordSections()) {
            if (t.record && (t.sections & s.flag)) {
                json.key(s.name);
                WriteSectionJson(json, *t.record, s.flag);
            }
        }
        json.endObject();
        json.endObject();
    }
    json.endArray();
    json.key("document");
    if (documentWritten.isEmpty())
        json.null();
    else
        json.value(documentWritten);
    json.key("report");
    if (reportWritten.isEmpty())
        json.null();
    else
        json.value(reportWritten);
    json.member("exitStatus", exitStatus);
    json.endObject();
    // The closing newline ends the text as a line, on a terminal as in a file.
    return json.take() + '\n';
}

int RunBatchCommandLine(const BatchRequest &request, const BatchPorts &options)
{
    IniSettingsStore store(IniSettingsStore::defaultPath());
    // The store is a local installed globally, so it has to be taken out again before this
    // function returns.
    setSettingsStore(&store);
    if (!options.com1.isEmpty())
        setPortOverride(QStringLiteral("COM1"), options.com1);
    if (!options.com2.isEmpty())
        setPortOverride(QStringLiteral("COM2"), options.com2);
    // A device named for this run is the one to test on; else the port the window last used.
    QString port;
    // COM1 wins when both devices are named, and the simulator also takes COM1. If neither applies
    // the port stays empty, and BatchRun keeps the one from the settings.
    if (options.simulate || !options.com1.isEmpty())
        port = QStringLiteral("COM1");
    else if (!options.com2.isEmpty())
        port = QStringLiteral("COM2");

    // Stays in force when the simulator cannot be started, so that case ends with status 1 and no
    // test run.
    int status = BatchTestFailed;
    if (options.simulate && simulateMainframeOn(QStringLiteral("COM1")).isEmpty()) {
        printLine(tx("The simulated mainframe could not be started.", "无法启动模拟主机。"));
    } else {
        // Declared before the history, which may still have notices to show while it closes.
        PrintedNotices notices;
        ResultsHistory::Options historyOptions;
        historyOptions.settings = ReadHistorySettings(store);
        // Waits for the writer when it goes, so every completed test is in the history or its queue.
        ResultsHistory history(historyOptions);
        history.setNotices(&notices);
        // Goes after the history: the results of the run go out, then the bench says offline.
        std::unique_ptr<LivePublisher> live;
        if (const LiveSettings liveSettings = ReadLiveSettings(store); liveSettings.enabled) {
            LivePublisher::Options liveOptions;
            liveOptions.settings = liveSettings;
            liveOptions.notice = [](const QString &text) { printLine(text); };
            live = std::make_unique<LivePublisher>(liveOptions);
            live->setState(BenchState::Testing);
        }
        // Declared after the history and the publisher, so the former signal handlers are back
        // before those two finish their work.
        StopSignals stopSignals;
        BatchRun run(request, port, &history);
        run.setCancelCheck(&StopSignals::requested);
        // Null when live publishing is switched off, which the run takes as nothing to publish.
        run.setLivePublisher(live.get());
        status = run.run();
    }
    // The cleanup waits for the block above to end, so the run, the publisher and the history are
    // gone before the simulator, the port mapping and the settings store are.
    stopEmbeddedSimulator();
    clearPortOverrides();
    setSettingsStore(nullptr);
    return status;
}
