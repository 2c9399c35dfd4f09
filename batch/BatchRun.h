#pragma once
#include "control/CommandIds.h"
#include "control/ViewState.h"
#include "limits/Verdict.h"
#include "record/ProductRecord.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CommandTable;
class LivePublisher;
class ResultsHistory;

// A production line's run without a window: `orvalt --batch input,output --save unit.vlk`. The
// tests run through the window's own test commands, one after the other, with the boxes on
// standard error and every confirmation answered yes.

// The tests a batch run can run, each one of the window's test commands, known by its command id
// (Cmd::TestInput, ..., control/CommandIds.h).
using BatchTest = int;

// "input", "output", "start", "input-start", "io", "full": the names on the command line and in
// the JSON.
QString BatchTestName(BatchTest test);
// A comma-separated list of those names, in the order to run them; a name may come more than once
// (blanks around a name do not count). False with the reason in the running language for an empty
// list, an empty item or a name it does not know.
bool ParseBatchTests(const QString &text, std::vector<BatchTest> *tests, QString *error);

// The keys of --product KEY=VALUE, as the record and its JSON name them: type, number,
// manufacturer, temperature, humidity, inspector, checker, printNames.
QStringList ProductKeys();
// Sets one field from "KEY=VALUE". The number must be an integer from 1 to 999999999, the two
// names at most 10 characters (the product record dialog's rules) and printNames 0 or 1. False
// with the reason, and the product unchanged, otherwise.
bool ApplyProductAssignment(ProductRecord &product, const QString &assignment, QString *error);

// What --batch and its options asked for.
struct BatchRequest {
    std::vector<BatchTest> tests;
    QString savePath; // --save: the document to write, empty for none
    QString pdfPath;  // --pdf: the report to write, empty for none
    QString jsonPath; // --json: the JSON file, "-" for standard output, empty for none
    // --product: KEY=VALUE, applied in this order over the product record of the settings.
    QStringList product;
    // --golden: the tests are a golden check of the product type's reference unit, judged against
    // its golden values instead of the limits.
    bool golden = false;
};

// The options only a batch run takes, --batch TESTS, --save FILE.vlk, --json FILE|- and --product
// KEY=VALUE..., as the program's command line hands them over one by one among its own.
class BatchOptions {
public:
    enum Outcome { NotBatch, Read, Wrong };
    // Reads arguments[index] with its values when it is one of them, leaving index on the last
    // value read. Wrong, with the reason in the running language, when the values are.
    Outcome read(const QStringList &arguments, qsizetype &index, QString *error);
    // Whether --batch came.
    bool given() const { return tests.has_value(); }
    // The first of the other options, for the message when --batch is missing; empty for none.
    const QString &firstOption() const { return first; }
    // The request, with the --pdf of the command line.
    BatchRequest request(const QString &pdfPath) const;

private:
    std::optional<std::vector<BatchTest>> tests;
    BatchRequest batch;
    QString first;
};

// Exit statuses of a batch run.
enum BatchStatus : int {
    BatchSucceeded = 0,
    BatchTestFailed = 1,     // a test failed (link, acquisition, analysis), or an output could not be written
    BatchWrongArguments = 2, // the command line
    BatchLimitsFailed = 3,   // every test ran, and one failed its acceptance limits
    // Every test ran, and one was not judged: the limits file is there but cannot be used. It
    // comes before 3, as a fault of the station to mend before any verdict counts.
    BatchNotJudged = 4,
    BatchResultsNotKept = 5, // a completed test's row is neither in the results history nor in its queue
    BatchTestRefused = 6, // a production test was refused: the calibration or the golden check is not current
};

// How one test of the run ended.
enum class BatchTestStatus { NotRun, Completed, Failed, Cancelled, Refused };

struct BatchTestResult {
    BatchTest test = Cmd::TestInput;
    BatchTestStatus status = BatchTestStatus::NotRun;
    // The sections the test's completed steps filled, and the record just after the test.
    std::uint8_t sections = 0;
    std::shared_ptr<const TestRecord> record;
    // The verdict of a completed test.
    std::optional<Verdict> verdict;
    // The texts of the boxes the test showed (its confirmation excepted).
    QStringList messages;
    // The test was refused before it ran (its reason is among the messages).
    bool refused = false;
    // A golden check's verdict: "GOLDEN PASS" or "GOLDEN FAIL: ..."; empty otherwise.
    QString golden;
    bool goldenPassed = false;
    // It ran on the simulated mainframe (--simulate), not on an instrument.
    bool simulated = false;
};

// One batch run over the installed settings store, limits store and port mapping. The product
// record and the options come from the settings as the window reads them, then --product.
struct GoldenVerdict;

class BatchRun {
public:
    // `history` gets every completed test and the saved document's path; null keeps none.
    BatchRun(const BatchRequest &request, const QString &commPort, ResultsHistory *history);
    ~BatchRun();
    BatchRun(const BatchRun &) = delete;
    BatchRun &operator=(const BatchRun &) = delete;

    // Runs the tests in order; a test that fails ends the run there. When every test completed,
    // writes the report (--pdf) and then the document (--save); in any case the JSON (--json).
    // Prints each test's outcome on standard error. Returns the exit status.
    int run();
    // Asked between two tests and by the link while a test waits: true ends the run as cancelled.
    // May be called from any thread.
    void setCancelCheck(bool (*cancelled)()) { cancelCheck = cancelled; }
    // Every completed test is published there too, with the history row's uid; null publishes none.
    void setLivePublisher(LivePublisher *publisher) { live = publisher; }

    const ViewState &state() const { return *view; }
    const std::vector<BatchTestResult> &results() const { return tests; }
    // The JSON document of the run as --json writes it: the product record, the port and its
    // device, whether that is the simulated mainframe, then for each test its kind, status, messages, verdict
    // and results, the document and report written, and the exit status.
    std::string json(int exitStatus) const;

private:
    class Host;
    class Ui;
    class Sink;

    void runTest(BatchTestResult &result, CommandTable &commands);
    bool cancelled() const;
    bool writeReport();
    bool saveDocument();
    bool writeJson(int exitStatus);
    // A golden check ended: its outcome is kept for the type and in the audit trail.
    void goldenChecked(const GoldenVerdict &verdict);

    BatchRequest request;
    ResultsHistory *history;
    LivePublisher *live = nullptr;
    std::unique_ptr<ViewState> view;
    std::vector<BatchTestResult> tests;
    QString documentWritten;
    QString reportWritten;
    bool (*cancelCheck)() = nullptr;
};

// `orvalt --batch ...` as a whole process: the user's settings, the port (--com1, --com2 or
// --simulate, else the stored one), the results history, Ctrl+C and SIGTERM ending the test that
// runs, then the run. Returns the exit status.
struct BatchPorts {
    bool simulate = false; // --simulate
    QString com1;          // --com1 DEVICE
    QString com2;          // --com2 DEVICE
};
int RunBatchCommandLine(const BatchRequest &request, const BatchPorts &options);
