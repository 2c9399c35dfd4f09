#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A PostgreSQL server of a test's own: initdb and pg_ctl from Debian's packages in a temporary
// folder, listening on 127.0.0.1 at a free port, password authentication for one user. Run as
// root, the server runs as the "postgres" user (or "nobody"), since PostgreSQL refuses root.
class TempPostgres {
public:
    TempPostgres();
    ~TempPostgres();
    TempPostgres(const TempPostgres &) = delete;
    TempPostgres &operator=(const TempPostgres &) = delete;

    // Makes the cluster and starts the server; false with the reason in why().
    bool start();
    // Stops the server, keeping its data, and starts it again on the same port.
    bool stop();
    bool restart();
    const QString &why() const { return reason; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return serverPort; }
    QString user() const { return QStringLiteral("orvalt"); }
    const QString &password() const { return secret; }
    // A new, empty database; its name, or empty with why() set.
    QString createDatabase();
    // A client program of the server's version (psql, createdb), once started.
    QString program(const QString &name) const { return bin + QLatin1Char('/') + name; }

private:
    bool run(const QString &program, const QStringList &arguments, int timeoutMs);

    std::unique_ptr<QTemporaryDir> dir;
    QString bin;
    QString reason;
    QString secret;
    int serverPort = 0;
    int databases = 0;
    bool running = false;
    unsigned runAsUid = 0;
    unsigned runAsGid = 0;
    bool dropRoot = false;
};
