/*
 * Puts a PostgreSQL server under load from several writer processes and counts what arrived. The
 * parent side packs each child's parameters into one environment variable, restarts the server
 * partway, waits for the children and reads the totals back over a probe connection of its own.
 * The child side unpacks that variable, writes its rows through ResultsHistory and answers with
 * its exit status. Both sides must agree on the order of the eight packed fields.
 */
#include "tests/support/HistoryLoad.h"

#include "history/HistoryDatabase.h"
#include "history/HistoryQueue.h"
#include "history/ResultsHistory.h"
#include "platform/Language.h"
#include "record/ProductRecord.h"
#include "tests/support/TempPostgres.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

namespace historyload {

namespace {

// Clears `*ok` on failure and never sets it back to true, so one flag can gather several
// statements. The caller has to start it at true.
QSqlQuery query(HistoryDatabase &db, const QString &sql, bool *ok)
{
    QSqlQuery q(db.connection());
    *ok = q.exec(sql) && *ok;
    return q;
}

} // namespace

int benchMain()
{
    const QStringList a = qEnvironmentVariable(kBenchVariable).split(QLatin1Char('|'));
    // A value that itself holds a '|' changes the count and ends here too. Status 2 keeps this
    // apart from the 1 for rows that were not kept.
    if (a.size() != 8)
        return 2;
    ResultsHistory::Options o;
    o.settings.driver = QStringLiteral("QPSQL");
    o.settings.host = a[0];
    o.settings.port = a[1].toInt();
    o.settings.database = a[2];
    o.settings.user = a[3];
    o.settings.dataFolder = a[4];
    o.settings.station = a[5];
    o.retryMs = 200;
    const int rows = a[6].toInt();
    const int gapMs = a[7].toInt();
    g_appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    ResultsHistory history(o);
    TestRecord record;
    ProductRecord product;
    product.type = QStringLiteral("T8-36W");
    for (int i = 0; i < rows; ++i) {
        // The voltage rises with the row, so rows can be told apart: row 150 carries 221.5.
        record.Vrms = 220.0f + float(i) * 0.01f;
        record.Arms = 0.16f;
        record.Power = 34.5f;
        product.number = i;
        history.recordTest(SectionInput, record, product, QStringLiteral("COM1"), QStringLiteral("PASS"));
        QThread::msleep(gapMs);
    }
    // A bench keeps running after a server restart: the rows it queued go in at the next try.
    QElapsedTimer waited;
    waited.start();
    // Leaves early only when the writer is not failing and no queue is left on disk. The 60 s are
    // checked between passes, so a wait already begun can run past them.
    while (waited.elapsed() < 60000) {
        history.waitUntilIdle(5000);
        if (!history.failing() && !HistoryQueue(o.settings.queuePath()).exists())
            break;
        QThread::msleep(50);
    }
    // finish() is evaluated first, so failing() tells the state after the last writes.
    return history.finish().unkeptRows == 0 && !history.failing() ? 0 : 1;
}

Result run(TempPostgres &server, const HistorySettings &settings, int benches, int rowsEach, int gapMs,
           const QString &program, const QStringList &arguments)
{
    Result r;
    HistoryDatabase db(settings, QStringLiteral("load-probe"));
    if (!db.open(&r.why, HistorySchemaUse::AsItIs))
        return r;
    bool ok = true;
    // When each row reached the server, for the longest wait: a column of the test's own, which the
    // benches' statements leave to its default.
    query(db,
          QStringLiteral("ALTER TABLE results ADD COLUMN written_at TIMESTAMPTZ DEFAULT clock_timestamp()"),
          &ok);
    if (!ok) {
        r.why = QStringLiteral("cannot add the written_at column");
        return r;
    }
    // Declared before the processes and so destroyed after them: on an early return a child is
    // ended before its folder goes.
    QTemporaryDir folders;
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer clock;
    clock.start();
    for (int b = 0; b < benches; ++b) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The order is the one benchMain() reads by index. Each bench gets its own data folder and
        // station, which keeps the queues apart and lets the last query count per bench.
        env.insert(kBenchVariable,
                   QStringList{settings.host, QString::number(settings.port), settings.database,
                               settings.user, folders.filePath(QStringLiteral("bench%1").arg(b)),
                               QStringLiteral("load-bench-%1").arg(b), QString::number(rowsEach),
                               QString::number(gapMs)}
                       .join(QLatin1Char('|')));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, arguments);
        processes.push_back(std::move(p));
    }
    // The restart, once a third of the rows are in.
    const int third = benches * rowsEach / 3;
    bool restarted = false;
    while (clock.elapsed() < 120000) {
        // A flag of its own, so a failed count is just tried again and does not spoil `ok`.
        bool counted = true;
        QSqlQuery q = query(db, QStringLiteral("SELECT COUNT(*) FROM results"), &counted);
        if (counted && q.next() && q.value(0).toInt() >= third) {
            db.close();
            restarted = server.stop() && server.restart();
            break;
        }
        QThread::msleep(20);
    }
    for (auto &p : processes) {
        // The bound holds for each process, not for all together. A timeout, crash or non-zero
        // status leaves benchesOk lower and the run goes on.
        const bool finished = p->waitForFinished(180000);
        if (finished && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0)
            ++r.benchesOk;
    }
    r.seconds = double(clock.nsecsElapsed()) * 1e-9;
    // Tested only now, so the benches have been waited for even when the third was not reached in
    // time.
    if (!restarted) {
        r.why = QStringLiteral("the server was not restarted: ") + server.why();
        return r;
    }
    if (!db.open(&r.why, HistorySchemaUse::AsItIs))
        return r;
    // More rows than distinct uids means that a uid was stored twice. The interval comes in
    // seconds, so 1.25 becomes 1250 ms.
    QSqlQuery q =
        query(db,
              QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT uid), "
                             "EXTRACT(EPOCH FROM MAX(written_at - recorded_at)) * 1000 FROM results"),
              &ok);
    if (!ok || !q.next()) {
        r.why = QStringLiteral("cannot count the rows");
        return r;
    }
    r.rows = q.value(0).toInt();
    r.distinct = q.value(1).toInt();
    r.longestWaitMs = q.value(2).toDouble();
    // One count per station, then the extremes: 50, 50 and 48 give 48 and 50. A station without
    // rows forms no group and does not show as 0.
    QSqlQuery per = query(
        db,
        QStringLiteral("SELECT MIN(n), MAX(n) FROM (SELECT COUNT(*) AS n FROM results GROUP BY station) s"),
        &ok);
    if (ok && per.next()) {
        r.fewestOfABench = per.value(0).toInt();
        r.mostOfABench = per.value(1).toInt();
    }
    r.ok = ok;
    return r;
}

} // namespace historyload
