#include "history/ResultsHistory.h"

#include "history/HistoryDatabase.h"
#include "history/HistoryQueue.h"
#include "platform/Language.h"

#include <QDateTime>
#include <QDir>
#include <QObject>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

QString failureNotice(const QString &reason)
{
    return tx("The results history cannot be written (%1). The results are kept on this computer and "
              "written as soon as the history can be reached.",
              "无法写入测试结果历史记录（%1）。结果已保存在本机，待历史记录可以访问时自动写入。")
        .arg(reason);
}

QString restoredNotice(int rows)
{
    return tx("The results history can be written again; %1 kept results were added.",
              "测试结果历史记录已恢复，已补写 %1 条保存在本机的结果。")
        .arg(rows);
}

QString unkeptNotice(const QString &reason)
{
    return tx("The results history cannot be written, and the results cannot be kept on this computer "
              "either (%1). They are held in memory only, and lost if the program ends first.",
              "无法写入测试结果历史记录，也无法保存在本机（%1）。结果仅暂存在内存中，程序退出前未能写入的将会丢失。")
        .arg(reason);
}

QString rejectedNotice(std::size_t count, const QString &path)
{
    return tx("%1 results could not be added to the results history; they are kept in %2.",
              "有 %1 条结果无法写入测试结果历史记录，已保存在 %2。")
        .arg(count)
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

// What the user-interface thread and the writer thread share; everything else belongs to one.
struct ResultsHistory::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<HistoryEntry> pending;
    // Busy from the start: the writer first looks for a queue left by an earlier run.
    bool busy = true;
    bool stop = false;
    bool held = false;
    std::atomic<bool> failing{false};
    // Notices the writer has given and the user-interface thread not yet delivered; the flag is
    // the alarm (kept neither in the database nor in the queue) rather than a plain notice.
    std::vector<std::pair<bool, QString>> notices;
    ResultsHistory::Outcome outcome;
};

namespace {

// The writer thread's side: its own connection, the queue, and what it has said so far.
class Writer {
public:
    using Notify = std::function<void(bool alarm, const QString &)>;
    Writer(const ResultsHistory::Options &options, Notify notify)
        : options(options), notify(std::move(notify)),
          db(options.settings, QStringLiteral("orvalt-history-writer-%1").arg(quintptr(this))),
          queue(options.settings.queuePath()), rejected(options.settings.rejectedPath())
    {
        db.prepare();
    }

    // Whether the writer has something to do without new entries: a queue left by an earlier run,
    // a failed database to try again, entries nothing could keep.
    bool wantsRetry() const { return firstCycle || failing || !unsaved.empty(); }
    Clock::time_point retryAt() const { return nextTry; }
    bool isFailing() const { return failing; }
    // The rows of completed tests that only this thread holds, and why.
    int unkeptRows() const
    {
        return int(std::count_if(unsaved.begin(), unsaved.end(),
                                 [](const HistoryEntry &e) { return e.type == HistoryEntry::Type::Row; }));
    }
    const QString &unkeptWhy() const { return unkeptReason; }

    void cycle(std::vector<HistoryEntry> entries, bool stopping)
    {
        for (HistoryEntry &e : entries) {
            if (!e.calibrationFolder.isEmpty()) {
                e.row.calibration = CalibrationChecksum(e.calibrationFolder);
                e.calibrationFolder.clear();
            }
        }
        entries.insert(entries.begin(), unsaved.begin(), unsaved.end());
        unsaved.clear();
        const bool first = firstCycle;
        firstCycle = false;
        const bool wasFailing = failing;
        if (failing) {
            // Kept first: what the database may take later is on the disk before it is tried.
            keep(entries);
            entries.clear();
            if (stopping || Clock::now() < nextTry)
                return;
            // What the queue could not take either goes to the database with the queue.
            entries.swap(unsaved);
        }
        int restored = 0;
        if (!flushQueue(&restored, entries))
            return;
        if (!entries.empty()) {
            const HistoryDatabase::WriteResult r = db.write(entries);
            if (!r.ok) {
                fail(r.error);
                keep(entries);
                return;
            }
            setAside(r.rejected);
            if (wasFailing)
                restored += r.rowsWritten;
        }
        if (wasFailing || (first && restored > 0))
            notify(false, restoredNotice(restored));
        failing = false;
        announced = false;
        resolveAlarm();
    }

private:
    // Writes what the queue holds, then removes it; on failure the given entries join the queue.
    bool flushQueue(int *restored, const std::vector<HistoryEntry> &entries)
    {
        HistoryQueue::Lock lock(queue);
        if (!queue.exists())
            return true;
        std::vector<QByteArray> unreadable;
        const std::vector<HistoryEntry> queued = queue.read(&unreadable);
        const HistoryDatabase::WriteResult r = db.write(queued);
        if (!r.ok) {
            fail(r.error);
            keepLocked(entries);
            return false;
        }
        setAside(r.rejected);
        // A line that is not an entry may still be a result that a person can read: it goes where
        // the refused rows go, and the queue stays until it is there.
        QString error;
        if (!unreadable.empty()) {
            if (!rejected.appendLines(unreadable, &error)) {
                fail(error);
                keepLocked(entries);
                return false;
            }
            notify(false, rejectedNotice(unreadable.size(), rejected.path()));
        }
        if (options.afterQueueWritten)
            options.afterQueueWritten();
        // Should the program stop before this, the next run writes the same rows again and the
        // database keeps the first copy of each.
        queue.clear(&error);
        *restored = r.rowsWritten;
        return true;
    }

    void resolveAlarm()
    {
        if (!unsaved.empty() || !unkeptAnnounced)
            return;
        unkeptAnnounced = false;
        notify(true, QString());
    }

    void fail(const QString &reason)
    {
        failing = true;
        nextTry = Clock::now() + std::chrono::milliseconds(options.retryMs);
        if (!announced)
            notify(false, failureNotice(reason));
        announced = true;
    }

    void keep(const std::vector<HistoryEntry> &entries)
    {
        HistoryQueue::Lock lock(queue);
        keepLocked(entries);
    }

    void keepLocked(const std::vector<HistoryEntry> &entries)
    {
        QString error;
        if (queue.append(entries, &error)) {
            resolveAlarm();
            return;
        }
        unsaved.insert(unsaved.end(), entries.begin(), entries.end());
        failing = true;
        unkeptReason = error;
        if (!unkeptAnnounced)
            notify(true, unkeptNotice(error));
        unkeptAnnounced = true;
    }

    void setAside(const std::vector<HistoryEntry> &refused)
    {
        if (refused.empty())
            return;
        QString error;
        if (!rejected.append(refused, &error)) {
            unsaved.insert(unsaved.end(), refused.begin(), refused.end());
            return;
        }
        notify(false, rejectedNotice(refused.size(), rejected.path()));
    }

    const ResultsHistory::Options &options;
    Notify notify;
    HistoryDatabase db;
    HistoryQueue queue;
    HistoryQueue rejected;
    std::vector<HistoryEntry> unsaved;
    bool firstCycle = true;
    bool failing = false;
    bool announced = false;
    bool unkeptAnnounced = false;
    QString unkeptReason;
    Clock::time_point nextTry = Clock::now();
};

} // namespace

ResultsHistory::ResultsHistory(const Options &opts)
    : options(opts), shared(std::make_unique<Shared>()), receiver(std::make_unique<QObject>())
{
    // The receiver outlives the writer thread, so nothing is posted to it once it is gone.
    QObject *target = receiver.get();
    auto notify = [this, target](bool alarm, const QString &text) {
        {
            std::lock_guard lock(shared->mutex);
            shared->notices.emplace_back(alarm, text);
        }
        QMetaObject::invokeMethod(
            target, [this] { deliverNotices(); }, Qt::QueuedConnection);
    };
    writer = std::thread([this, notify] {
        // The writer gives way to the window and the link thread when the processor is busy; on
        // Linux a thread's nice value is its own.
        [[maybe_unused]] const int niced = ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);
        // A batch thread never takes the processor from the thread that woke it: handing a row
        // over to a writer that would run at once on the window's processor stalled the window for
        // as long as the write took (milliseconds, right while a test's page was being drawn).
        const sched_param batch{};
        ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
        Writer w(options, notify);
        Shared &s = *shared;
        std::unique_lock lock(s.mutex);
        for (;;) {
            const auto ready = [&] { return s.stop || (!s.pending.empty() && !s.held); };
            if (w.wantsRetry())
                s.wake.wait_until(lock, w.retryAt(), ready);
            else
                s.wake.wait(lock, ready);
            const bool stopping = s.stop;
            std::vector<HistoryEntry> entries(std::make_move_iterator(s.pending.begin()),
                                              std::make_move_iterator(s.pending.end()));
            s.pending.clear();
            s.busy = true;
            lock.unlock();
            w.cycle(std::move(entries), stopping);
            s.failing = w.isFailing();
            lock.lock();
            s.outcome = {w.unkeptRows(), w.unkeptWhy()};
            s.busy = false;
            s.idle.notify_all();
            if (stopping && s.pending.empty())
                return;
        }
    });
}

ResultsHistory::~ResultsHistory()
{
    stopWriter();
}

void ResultsHistory::stopWriter()
{
    if (!writer.joinable())
        return;
    {
        std::lock_guard lock(shared->mutex);
        shared->stop = true;
        shared->held = false;
    }
    shared->wake.notify_all();
    writer.join();
}

ResultsHistory::Outcome ResultsHistory::finish()
{
    stopWriter();
    deliverNotices();
    std::lock_guard lock(shared->mutex);
    return shared->outcome;
}

void ResultsHistory::deliverNotices()
{
    std::vector<std::pair<bool, QString>> notices;
    {
        std::lock_guard lock(shared->mutex);
        notices.swap(shared->notices);
    }
    if (!noticeSink)
        return;
    for (const auto &[alarm, text] : notices) {
        if (alarm)
            noticeSink->showHistoryAlarm(text);
        else
            noticeSink->showHistoryNotice(text);
    }
}

QString ResultsHistory::recordAudit(AuditEvent event)
{
    if (event.uid.isEmpty())
        event.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (event.recordedAt.isEmpty())
        event.recordedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    if (event.station.isEmpty())
        event.station =
            options.settings.station.isEmpty() ? QSysInfo::machineHostName() : options.settings.station;
    HistoryEntry entry;
    entry.type = HistoryEntry::Type::Audit;
    entry.audit = std::move(event);
    const QString uid = entry.audit.uid;
    handOver(std::move(entry));
    return uid;
}

QString ResultsHistory::recordTest(SectionFlags section, const TestRecord &record,
                                   const ProductRecord &product, const QString &port,
                                   const HistoryJudgement &judgement, const QDateTime &completedAt)
{
    HistoryEntry entry;
    entry.row = MakeHistoryRow(section, record, product, port, QString(), completedAt);
    entry.row.verdict = judgement.verdict;
    entry.row.passed = judgement.passed;
    entry.row.limitsProfile = judgement.limitsProfile;
    entry.row.limitsSha256 = judgement.limitsSha256;
    entry.row.calibrationInDate = judgement.calibrationInDate;
    entry.row.goldenUid = judgement.goldenUid;
    if (!options.settings.station.isEmpty())
        entry.row.station = options.settings.station;
    entry.row.serial = unitSerial;
    // The files are read by the writer a moment later: the same files, unless they are edited in
    // that millisecond.
    entry.calibrationFolder = g_appDir;
    const QString uid = entry.row.uid;
    handOver(std::move(entry));
    // The input-start results are never stored in a document, so saving gives their row no path.
    if (section != SectionInputStart)
        documentRows[section] = uid;
    return uid;
}

void ResultsHistory::holdWriter()
{
    std::lock_guard lock(shared->mutex);
    shared->held = true;
}

void ResultsHistory::releaseWriter()
{
    {
        std::lock_guard lock(shared->mutex);
        if (!shared->held)
            return;
        shared->held = false;
    }
    shared->wake.notify_one();
}

void ResultsHistory::append(const HistoryRow &row)
{
    HistoryEntry entry;
    entry.row = row;
    handOver(std::move(entry));
}

void ResultsHistory::handOver(HistoryEntry entry)
{
    {
        std::lock_guard lock(shared->mutex);
        shared->pending.push_back(std::move(entry));
    }
    shared->wake.notify_one();
}

void ResultsHistory::documentReplaced()
{
    documentRows.clear();
}

void ResultsHistory::documentSaved(const QString &path)
{
    if (documentRows.empty())
        return;
    HistoryEntry entry;
    entry.type = HistoryEntry::Type::DocumentPath;
    entry.path = path;
    for (const auto &[section, uid] : documentRows)
        entry.uids << uid;
    handOver(std::move(entry));
}

bool ResultsHistory::waitUntilIdle(int timeoutMs)
{
    releaseWriter();
    std::unique_lock lock(shared->mutex);
    return shared->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return shared->pending.empty() && !shared->busy; });
}

bool ResultsHistory::failing() const
{
    return shared->failing;
}
