#pragma once
#include "batch/BatchRun.h"
#include "record/RecordExport.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asked for. No argument: a new document against the chosen port;
// one path: that document.
struct AppOptions {
    bool simulate = false; // --simulate: talk to the built-in simulated mainframe; not with --com1/--com2
    QString com1;          // --com1 DEVICE: the device behind "COM1"
    QString com2;          // --com2 DEVICE: the device behind "COM2"
    QString documentPath;  // at most one document to open at start-up
    bool help = false;     // --help, -h: print the usage and end
    bool version = false;  // --version: print the version and end
    bool station = false;  // --station: start in station mode
    // --export json|csv: write the document's data to standard output instead of opening a window.
    std::optional<ExportFormat> exportFormat;
    // --pdf OUT.pdf: write the document's report to a PDF file instead of opening a window.
    QString pdfPath;
    // --print: print the document's report on the default printer instead of opening a window.
    bool print = false;
    // --batch TESTS and its options (--save, --pdf, --json, --product): run tests without a
    // window; the run's --pdf is in the request, not in pdfPath.
    std::optional<BatchRequest> batch;
    // --history-sql: print the results history's schema; --history-upgrade: apply or upgrade it.
    enum class HistoryAdmin { None, Sql, Upgrade };
    HistoryAdmin historyAdmin = HistoryAdmin::None;
    // --set-engineer-password: read the engineer's password from standard input and keep its hash.
    bool setEngineerPassword = false;
    // --make-golden DOCUMENT.vlk: the document's test becomes its product type's golden reference.
    QString makeGolden;
    // --audit --json FILE|-: print the audit trail as JSON.
    QString auditJson;
    // --watch [TOPIC-PATTERN]: print the benches' states and results from the broker, no window;
    // an empty pattern means the default one.
    std::optional<QString> watch;
};

// Parses the arguments after the program name. On failure returns false and puts the message to
// show (in the running language) into *error. --help and --version end the parsing: what follows
// is not read.
bool ParseCommandLine(const QStringList &arguments, AppOptions *options, QString *error);

// Whether the arguments ask for a run without a window (--help, --version, --export, --pdf,
// --print, --watch, --batch, --history-sql, --history-upgrade, --stats, --set-engineer-password,
// --make-golden, --audit or an option of --batch before any "--", or --simulate with --com1 or
// --com2, which is refused there), so that the program can decide before it connects to a display.
bool IsHeadlessCommandLine(const QStringList &arguments);
// Whether such a run draws a report (--pdf or --print, also a batch run's --pdf), which needs the
// fonts of a GUI application.
bool IsReportCommandLine(const QStringList &arguments);

// Every option with what it does, in the running language, for --help.
QString CommandLineUsage();
