/*
 * Runs a throwaway PostgreSQL server through its command-line tools. start() finds the programs,
 * makes a folder, picks the account and password, runs initdb and ends in restart(), which
 * launches the server; createDatabase() then works over a client connection. The tools go through
 * run(), which blocks, applies the dropped account and leaves the failure text in reason. start()
 * must come first, since it sets the folder, program path and account the others use.
 */
#include "tests/support/TempPostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The newest installed server's programs: /usr/lib/postgresql/<version>/bin.
QString serverBinaries()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = root.absoluteFilePath(entry + QStringLiteral("/bin"));
        const QVersionNumber version = QVersionNumber::fromString(entry);
        // Versions compare by number, so 15 beats 9.6, which text order would reverse. A folder
        // name that is not a version gives a null version, which is not greater than the initial
        // null one and is passed over.
        if (QFile::exists(bin + "/initdb") && QFile::exists(bin + "/pg_ctl") && version > bestVersion) {
            best = bin;
            bestVersion = version;
        }
    }
    return best;
}

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back. The socket
// is closed before the server starts, so another process can take the port in between; restart()
// then tries a new one. Returns 0 on failure.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

TempPostgres::TempPostgres() = default;

TempPostgres::~TempPostgres()
{
    // Stopping needs dir, whose folder is deleted after this body.
    if (running)
        stop();
}

bool TempPostgres::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    QStringList args = arguments;
    QString command = bin + '/' + program;
    // setpriv changes the user and then becomes the program; the -- ends its own options, so that
    // -D and the rest reach initdb or pg_ctl.
    if (dropRoot) {
        args.prepend(command);
        args = QStringList{QStringLiteral("--reuid=%1").arg(runAsUid),
                           QStringLiteral("--regid=%1").arg(runAsGid), QStringLiteral("--clear-groups"),
                           QStringLiteral("--")} +
               args;
        command = QStringLiteral("setpriv");
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(dir->path());
    process.start(command, args);
    if (!process.waitForStarted(5000)) {
        reason = QStringLiteral("%1 did not start: %2").arg(command, process.errorString());
        return false;
    }
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        reason =
            QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()).trimmed());
        QFile log(dir->path() + "/server.log");
        // While initdb runs there is no server log yet, so nothing is added.
        if (log.open(QIODevice::ReadOnly))
            reason += QStringLiteral("\nserver log: ") + QString::fromLocal8Bit(log.readAll().right(2000));
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return true;
}

bool TempPostgres::start()
{
    bin = serverBinaries();
    if (bin.isEmpty()) {
        reason = QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql/*/bin "
                                "(Debian package postgresql; scripts/deps.sh installs it)");
        return false;
    }
    // The server's folder must be reachable by its user, so it sits directly under /tmp.
    dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/orvalt-pg-XXXXXX"));
    if (!dir->isValid()) {
        reason = QStringLiteral("no temporary folder: ") + dir->errorString();
        return false;
    }
    if (::geteuid() == 0) {
        const passwd *account = ::getpwnam("postgres");
        if (!account)
            account = ::getpwnam("nobody");
        if (!account) {
            reason =
                QStringLiteral("running as root with neither a postgres nor a nobody user to run the server");
            return false;
        }
        dropRoot = true;
        runAsUid = account->pw_uid;
        runAsGid = account->pw_gid;
        // QTemporaryDir makes the folder for its owner alone, so it must change hands before
        // initdb runs as the other user.
        if (::chown(QFile::encodeName(dir->path()).constData(), runAsUid, runAsGid) != 0) {
            reason = QStringLiteral("cannot give the server's folder to its user");
            return false;
        }
    }
    secret = QStringLiteral("pw-%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    const QString passwordFile = dir->path() + "/password";
    {
        // The inner block closes the file, which writes out its buffer before initdb reads it.
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(secret.toUtf8() + '\n') < 0) {
            reason = QStringLiteral("cannot write the password file");
            return false;
        }
    }
    if (dropRoot && ::chown(QFile::encodeName(passwordFile).constData(), runAsUid, runAsGid) != 0) {
        reason = QStringLiteral("cannot give the password file to the server's user");
        return false;
    }
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), dir->path() + "/data", QStringLiteral("-U"), user(),
              QStringLiteral("--pwfile=") + passwordFile, QStringLiteral("--auth=scram-sha-256"),
              QStringLiteral("--encoding=UTF8"), QStringLiteral("--no-locale"), QStringLiteral("--no-sync")},
             120000))
        return false;
    return restart();
}

// Does not stop a running server but returns true at once, so stop() comes first. The first try
// keeps the earlier port; each further try, up to five in all, takes a new one.
bool TempPostgres::restart()
{
    for (int attempt = 0; attempt < 5 && !running; ++attempt) {
        if (serverPort == 0 || attempt > 0)
            serverPort = freeLoopbackPort();
        // The Unix socket goes in the server's own folder, and fsync can be off because the data
        // is discarded with it.
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                               "-c max_connections=40 -c shared_buffers=16MB")
                                    .arg(serverPort)
                                    .arg(dir->path());
        // pg_ctl waits up to 60 seconds for the server to be ready, less than the 90 given to
        // run(), so it can report its own failure.
        running = run(QStringLiteral("pg_ctl"),
                      {QStringLiteral("-D"), dir->path() + "/data", QStringLiteral("-l"),
                       dir->path() + "/server.log", QStringLiteral("-o"), options, QStringLiteral("-w"),
                       QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
                      90000);
    }
    return running;
}

bool TempPostgres::stop()
{
    if (!running)
        return true;
    // A failed stop leaves running true, so the destructor tries again. Fast mode disconnects
    // clients instead of waiting for them.
    running = !run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dir->path() + "/data", QStringLiteral("-m"), QStringLiteral("fast"),
                    QStringLiteral("-w"), QStringLiteral("stop")},
                   60000);
    return !running;
}

QString TempPostgres::createDatabase()
{
    // Counted up even if creation fails, so a name is not used twice: test1, then test2.
    const QString name = QStringLiteral("test%1").arg(++databases);
    const QString connection = QStringLiteral("temp-postgres-admin-%1").arg(quintptr(this));
    bool ok = false;
    {
        // db and q must be gone before removeDatabase, which otherwise warns that the connection
        // is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(host());
        db.setPort(serverPort);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(user());
        db.setPassword(secret);
        if (!db.open()) {
            reason = QStringLiteral("cannot connect to the server: ") + db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
            if (!ok)
                reason = QStringLiteral("cannot create a database: ") + q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok ? name : QString();
}
