#pragma once
#include "history/HistoryRow.h"
#include "history/HistorySettings.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <thread>

class QObject;

// How the window hears about the history: the history itself has no widgets.
class HistoryNotices {
public:
    virtual ~HistoryNotices() = default;
    // A sentence for the status bar. The history says once that it cannot be written, and once
    // that it can again; never at every test.
    virtual void showHistoryNotice(const QString &text) = 0;
    // Results can be kept neither in the history nor in the queue: a sentence that must stay in
    // view until the results are kept again, when this is called with an empty text.
    virtual void showHistoryAlarm(const QString &text) { (void)text; }
};

// The results history of this program: every completed test becomes one row, written by a thread
// of its own so that a test never waits for the database. A row the database cannot take (file
// locked, disk full, server down) goes into the local queue file, flushed to the disk, and is
// written when the database can be reached again; each row carries a uid, so a row written before
// the program was stopped and still in the queue is not written twice.
class ResultsHistory {
public:
    struct Options {
        HistorySettings settings;
        // How long the writer leaves a failed database alone before it tries again.
        int retryMs = 10000;
        // Called by the writer thread once the queue's rows are committed and before the queue
        // file is removed: where a test stops the program.
        std::function<void()> afterQueueWritten;
    };

    explicit ResultsHistory(const Options &options);
    // Hands the writer what is left and waits for it: rows the database cannot take now go into
    // the queue.
    ~ResultsHistory();
    ResultsHistory(const ResultsHistory &) = delete;
    ResultsHistory &operator=(const ResultsHistory &) = delete;

    // Notices are delivered on the thread that made the history, through its event loop.
    void setNotices(HistoryNotices *notices) { noticeSink = notices; }

    // A test of `section` has completed and its results are in the record: one row, handed to the
    // writer. Every test command, the window's and a batch run's, ends a completed step with this
    // call (through TestHost::testCompleted). The calibration files are read by the writer.
    // `judgement` is what the row keeps of the acceptance verdict for that section; `completedAt`
    // the time the test completed, if that was not just now. Returns the row's uid.
    QString recordTest(SectionFlags section, const TestRecord &record, const ProductRecord &product,
                       const QString &port, const HistoryJudgement &judgement = HistoryJudgement(),
                       const QDateTime &completedAt = QDateTime());
    // Hands a row to the writer; returns at once.
    void append(const HistoryRow &row);
    // Hands an entry of the audit trail to the writer, queued like a row when the database is
    // away; a missing uid, time or station is made here. Returns the entry's uid.
    QString recordAudit(AuditEvent event);

    // The code of the unit a station is testing: the rows recorded from now on carry it as their
    // serial, until it is set to another (empty: no station test).
    void setUnitSerial(const QString &serial) { unitSerial = serial; }
    const QString &currentUnitSerial() const { return unitSerial; }

    // The open document was replaced (New, Open): rows recorded before belong to another document.
    void documentReplaced();
    // The open document was written to `path`: the rows whose results it holds (the last test of
    // each section it stores) get that path.
    void documentSaved(const QString &path);

    // While the writer is held, what is handed over waits for releaseWriter() (or the end of the
    // history): the window holds it from a test's completion until it is idle again, so that the
    // writer's work does not compete with the drawing of the test's page.
    void holdWriter();
    void releaseWriter();

    // Waits until everything handed over is in the database or in the queue (a held writer is
    // released first); false on time-out.
    bool waitUntilIdle(int timeoutMs);

    // What became of the rows when the writer ended.
    struct Outcome {
        // Completed tests whose rows are neither in the database nor in the queue.
        int unkeptRows = 0;
        QString reason;
    };
    // Ends the writer as the destructor does, then delivers the notices it left (a batch run has
    // no event loop to deliver them) and says whether every row was kept. Nothing may be handed
    // over afterwards.
    Outcome finish();
    // Whether the last write failed and rows are waiting in the queue.
    bool failing() const;
    const HistorySettings &settings() const { return options.settings; }

private:
    struct Shared;
    void deliverNotices();
    void stopWriter();
    void handOver(HistoryEntry entry);

    Options options;
    std::unique_ptr<Shared> shared;
    std::unique_ptr<QObject> receiver;
    HistoryNotices *noticeSink = nullptr;
    QString unitSerial;
    std::map<SectionFlags, QString> documentRows;
    std::thread writer;
};
