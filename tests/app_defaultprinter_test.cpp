// `orvalt --print` against a print server of the test's own: the job must be on the paper the
// default printer has loaded, so a Letter printer gets Letter and an A4 printer A4.
#include "record/DocumentFile.h"
#include "tests/app_process.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <string>

namespace {

// Only the exact value "true" counts; CI set to "1" or left unset gives false. The test uses the
// answer to choose between failing and skipping when the print server can't run.
bool InCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// A scheduler listening on a domain socket in its own folder, with its own spool and logs; its
// queues accept jobs but are stopped, so each job stays in the spool as the program sent it.
class TempPrintServer {
public:
    // Covers the early returns of the test's ASSERT and skip macros, which pass over its own call
    // to stop().
    ~TempPrintServer() { stop(); }

    // Empty when running, else why not.
    QString start()
    {
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString cupsd = findTool("cupsd");
        if (cupsd.isEmpty() || findTool("lpadmin").isEmpty() || findTool("cupsaccept").isEmpty())
            return QStringLiteral("cupsd, lpadmin or cupsaccept is not installed (scripts/deps.sh)");
        // The folders that cups-files.conf names below, made before the scheduler starts. "log" is
        // also where errorLog() reads from.
        for (const char *sub : {"etc", "spool", "tmp", "cache", "state", "log"})
            QDir(dir.path()).mkpath(QString::fromLatin1(sub));
        const QString conf = dir.filePath("cupsd.conf");
        const QString files = dir.filePath("cups-files.conf");
        // The scheduler listens on the domain socket alone. Access is open and without
        // authentication, so lpadmin can add queues without a password prompt, and
        // PreserveJobFiles keeps the documents for jobFiles() to find.
        testsupport::writeFile(conf,
                               QStringLiteral("Listen %1\n"
                                              "LogLevel warn\n"
                                              "Browsing No\n"
                                              "WebInterface No\n"
                                              "DefaultAuthType None\n"
                                              "PreserveJobFiles Yes\n"
                                              "DefaultPolicy open\n"
                                              "<Policy open>\n<Limit All>\nOrder deny,allow\n"
                                              "</Limit>\n</Policy>\n"
                                              "<Location />\nOrder allow,deny\nAllow all\n</Location>\n")
                                   .arg(socket())
                                   .toUtf8());
        // One arg() call fills every %1 with the temporary folder, so spool, state and logs all
        // land there. FileDevice must be on because addQueue() gives its queues a file: device.
        testsupport::writeFile(files,
                               QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                              "CacheDir %1/cache\nStateDir %1/state\n"
                                              "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                              "PageLog %1/log/page_log\nFileDevice Yes\n")
                                   .arg(dir.path())
                                   .toUtf8());
        // Merged so that the message for a scheduler that stopped early also carries what it wrote
        // to stderr.
        server.setProcessChannelMode(QProcess::MergedChannels);
        // With -f the scheduler stays in the foreground and remains the child that `server`
        // tracks. If it detached, state() and terminate() would no longer concern the running
        // scheduler.
        server.start(cupsd, {"-f", "-c", conf, "-s", files});
        if (!server.waitForStarted(5000))
            return QStringLiteral("cupsd does not start: ") + server.errorString();
        // A started process may not be listening yet, so the loop asks about every 100 ms until
        // the scheduler answers. The deadline is looked at between attempts, so a slow lpstat can
        // stretch the wait beyond 15 s.
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (server.state() != QProcess::Running)
                return QStringLiteral("cupsd stopped: ") + QString::fromLocal8Bit(server.readAll()) +
                       errorLog();
            QString out;
            // The text is checked as well as the exit code: "scheduler is not running" doesn't
            // contain "is running", so that answer leads to another attempt.
            if (run("lpstat", {"-h", socket(), "-r"}, &out) && out.contains("is running"))
                return QString();
            QThread::msleep(100);
        }
        return QStringLiteral("cupsd does not answer on its socket within 15 s") + errorLog();
    }

    // Asks politely first and kills after 5 s, so it can block for about 10 s at worst. A second
    // call returns at once, which lets the destructor follow an explicit stop.
    void stop()
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    // An absolute path, which the CUPS tools take as a domain socket after -h, and CUPS clients in
    // CUPS_SERVER. The configuration's Listen line uses the same path, so all of them have to
    // agree.
    QString socket() const { return dir.filePath("cups.sock"); }

    // A stopped queue whose description has `paper` (a name of the description) as its default.
    QString addQueue(const QString &name, const QString &paper)
    {
        const QString ppd = dir.filePath(name + ".ppd");
        // `paper` fills the four defaults, page size, page region, imageable area and paper
        // dimension, which must name the same paper. Only Letter and A4 are described, so no other
        // name fits. Sizes are in points, 72 to the inch: Letter's 8.5 x 11 inches are 612 x 792.
        testsupport::writeFile(ppd,
                               QStringLiteral("*PPD-Adobe: \"4.3\"\n"
                                              "*FormatVersion: \"4.3\"\n"
                                              "*FileVersion: \"1.0\"\n"
                                              "*LanguageVersion: English\n"
                                              "*LanguageEncoding: ISOLatin1\n"
                                              "*PCFileName: \"TEST.PPD\"\n"
                                              "*Manufacturer: \"Test\"\n"
                                              "*Product: \"(Test)\"\n"
                                              "*ModelName: \"Test printer\"\n"
                                              "*ShortNickName: \"Test printer\"\n"
                                              "*NickName: \"Test printer\"\n"
                                              "*PSVersion: \"(3010.000) 0\"\n"
                                              "*LanguageLevel: \"3\"\n"
                                              "*ColorDevice: False\n"
                                              "*DefaultColorSpace: Gray\n"
                                              "*FileSystem: False\n"
                                              "*Throughput: \"1\"\n"
                                              "*TTRasterizer: Type42\n"
                                              "*OpenUI *PageSize: PickOne\n"
                                              "*DefaultPageSize: %1\n"
                                              "*PageSize Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                                              "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                                              "*CloseUI: *PageSize\n"
                                              "*OpenUI *PageRegion: PickOne\n"
                                              "*DefaultPageRegion: %1\n"
                                              "*PageRegion Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                                              "*PageRegion A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                                              "*CloseUI: *PageRegion\n"
                                              "*DefaultImageableArea: %1\n"
                                              "*ImageableArea Letter: \"18 36 594 756\"\n"
                                              "*ImageableArea A4: \"18 36 577 806\"\n"
                                              "*DefaultPaperDimension: %1\n"
                                              "*PaperDimension Letter: \"612 792\"\n"
                                              "*PaperDimension A4: \"595 842\"\n")
                                   .arg(paper)
                                   .toLatin1());
        QString out;
        // Without -E, lpadmin leaves the new queue stopped, so nothing is sent to the device and
        // the document stays in the spool.
        if (!run("lpadmin", {"-h", socket(), "-p", name, "-v", "file:///dev/null", "-P", ppd}, &out))
            return QStringLiteral("lpadmin -p %1: %2").arg(name, out) + errorLog();
        // Accepting jobs is separate from printing them: this opens the queue for submissions
        // while it remains stopped.
        if (!run("cupsaccept", {"-h", socket(), name}, &out))
            return QStringLiteral("cupsaccept %1: %2").arg(name, out) + errorLog();
        return QString();
    }

    // Replaces the server's earlier default, so the queue named last is the one a client finds.
    // Empty on success, else the tool's output.
    QString makeDefault(const QString &name)
    {
        QString out;
        return run("lpadmin", {"-h", socket(), "-d", name}, &out) ? QString()
                                                                  : QStringLiteral("lpadmin -d: ") + out;
    }

    // The spooled documents, oldest first.
    QStringList jobFiles() const
    {
        QStringList files;
        // CUPS names document files with a leading d and control files with a leading c; the
        // pattern takes only the former. Their zero-padded job numbers make name order the order
        // of submission.
        for (const QFileInfo &f : QDir(dir.filePath("spool")).entryInfoList({"d*"}, QDir::Files, QDir::Name))
            files << f.filePath();
        return files;
    }

    // Declared before `server`, so it is destroyed after it and the folder outlasts the process
    // object. The test also keeps its document here and uses the folder as HOME.
    QTemporaryDir dir;

private:
    // Looks in these folders instead of PATH, since the sbin ones are often missing from a user's
    // PATH. Empty when the tool isn't found.
    static QString findTool(const char *name)
    {
        return QStandardPaths::findExecutable(QString::fromLatin1(name),
                                              {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
    }

    // True only when the tool ended normally with exit code 0 within 10 s. `out` receives stdout
    // and stderr together in either case, so callers can quote it in their messages.
    static bool run(const char *tool, const QStringList &args, QString *out)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(findTool(tool), args);
        const bool done = p.waitForFinished(10000);
        // A tool that hangs is killed and waited for, so the process is gone before `p` is
        // destroyed.
        if (!done) {
            p.kill();
            p.waitForFinished(2000);
        }
        *out = QString::fromLocal8Bit(p.readAll());
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Starts with a newline because callers append it to a message; empty when the log can't be
    // opened.
    QString errorLog() const
    {
        QFile f(dir.filePath("log/error_log"));
        return f.open(QIODevice::ReadOnly) ? QStringLiteral("\n") + QString::fromLocal8Bit(f.readAll())
                                           : QString();
    }

    QProcess server;
};

// The page size pdfinfo reads in a spooled document, e.g. "612 x 792".
std::string PageSizeOf(const QString &file)
{
    // Failures come back as text rather than a size, so the caller's comparison fails and prints
    // the reason.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    if (!p.waitForFinished(10000))
        return "pdfinfo did not finish";
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
            .match(QString::fromUtf8(p.readAll()));
    if (!m.hasMatch())
        return "no page size in " + file.toStdString();
    // Rounded to whole points because PDF sizes can be fractional: 595.276 x 841.89 becomes "595 x
    // 842", the form the test's table uses.
    return QStringLiteral("%1 x %2")
        .arg(qRound(m.captured(1).toDouble()))
        .arg(qRound(m.captured(2).toDouble()))
        .toStdString();
}

TEST(DefaultPrinter, PrintRunsOnThePaperOfTheDefaultPrinter)
{
    TempPrintServer cups;
    // A machine without the CUPS tools skips the test, but in CI the same reason is a failure, so
    // the check can't drop out unnoticed.
    const QString why = cups.start();
    if (!why.isEmpty()) {
        if (InCi())
            FAIL() << "The print server for this test cannot run: " << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    ProductRecord product;
    product.type = QStringLiteral("YZ36RR");
    TestRecord record;
    record.sectionFlags = SectionInput;
    record.Vrms = 219.9f;
    const QString document = cups.dir.filePath("bench.vlk");
    ASSERT_TRUE(testsupport::writeFile(document, DocumentFile::write(product, record)));

    QProcessEnvironment env = appprocess::HeadlessEnvironment();
    // Points the CUPS client library in the launched program at this server instead of the
    // system's.
    env.insert("CUPS_SERVER", cups.socket());
    env.insert("HOME", cups.dir.path()); // no lpoptions of the user choose another printer

    // Letter comes back after A4, so a paper size carried over from the previous run would show.
    // Each case has its own queue name, and the earlier queues stay on the server.
    const struct {
        const char *queue;
        const char *paper;
        const char *points;
    } cases[] = {
        {"Letter1", "Letter", "612 x 792"}, {"A4one", "A4", "595 x 842"}, {"Letter2", "Letter", "612 x 792"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.queue);
        ASSERT_EQ(cups.addQueue(QString::fromLatin1(c.queue), QString::fromLatin1(c.paper)), QString());
        ASSERT_EQ(cups.makeDefault(QString::fromLatin1(c.queue)), QString());
        // Earlier documents remain in the spool, two of them by the third case, so the new one is
        // found by subtracting this list.
        const QStringList before = cups.jobFiles();
        const appprocess::Outcome r = appprocess::RunOrvalt({"--print", document}, env);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList added = cups.jobFiles();
        for (const QString &f : before)
            added.removeAll(f);
        // Exactly one document per run; the assertion also guards first() below against an empty
        // list.
        ASSERT_EQ(added.size(), 1) << "spooled: " << added.join(' ').toStdString();
        EXPECT_EQ(PageSizeOf(added.first()), c.points);
    }
    cups.stop();
}

} // namespace
