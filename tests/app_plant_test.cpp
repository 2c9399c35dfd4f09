// The README's plant section, step by step, against a PostgreSQL server of the test's own: a fresh
// server to two benches writing and a dashboard reading.
#include "tests/app_process.h"
#include "tests/support/TempPostgres.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives the real psql, createdb and orvalt programs as child processes and judges them by exit
// status and by what the database then answers. The fixture holds one temporary server and one
// temporary folder; computer() turns them into a settings file and an environment for orvalt,
// while sql() goes to the server directly through client(). The steps of the test build on each
// other: the administrator must own the database before the upgrade, the upgrade must run before
// logins join its roles, and the later checks count on one row from each of two benches.
struct Psql {
    int exitCode = -1;
    QString out;
    QString err;
};

class Plant : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine without
        // a usable server reports a skip and not a failure.
        if (!server.start())
            GTEST_SKIP() << "PostgreSQL server could not be started: " << server.why().toStdString();
    }
    // psql or createdb as `user` over TCP, as the README's commands run.
    Psql client(const QString &program, const QString &user, const QString &password, QStringList args,
                const QString &database = QStringLiteral("orvalt"))
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The client library reads the password from here, so psql and createdb need not prompt
        // for one.
        env.insert("PGPASSWORD", password);
        p.setProcessEnvironment(env);
        args = QStringList{"-h", server.host(), "-p", QString::number(server.port()), "-U", user} + args;
        // createdb takes its database as a plain argument, so these options are for psql alone. -X
        // ignores a personal psqlrc, and -q -t -A leave the bare value: a count of two rows
        // arrives as "2", ready for comparison.
        if (program == QLatin1String("psql"))
            args += {"-d", database, "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1"};
        p.start(server.program(program), args);
        // EXPECT and not ASSERT, because the fatal form can only be used in a function that
        // returns void.
        EXPECT_TRUE(p.waitForFinished(60000));
        // A crashed client gives -1, which cannot be mistaken for success.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // The default database exists only after createdb has run, so the statement that makes the
    // administrator has to name "postgres".
    Psql sql(const QString &user, const QString &password, const QString &statement,
             const QString &database = QStringLiteral("orvalt"))
    {
        return client("psql", user, password, {"-c", statement}, database);
    }
    // One computer's settings and data: its Orvalt.ini with the README's [History] section.
    QProcessEnvironment computer(const QString &name, const QString &user, const QString &station = QString())
    {
        const QString home = dir.filePath(name);
        const QString settings = home + "/.config/Local AppWizard-Generated Applications";
        QDir().mkpath(settings);
        // The file holds no password; each caller supplies it through the environment or a .pgpass
        // file.
        QByteArray ini =
            QStringLiteral("[History]\ndriver=QPSQL\nhost=%1\nport=%2\ndatabase=orvalt\nuser=%3\n")
                .arg(server.host())
                .arg(server.port())
                .arg(user)
                .toUtf8();
        if (!station.isEmpty())
            ini += "[Station]\nname=" + station.toUtf8() + "\n";
        EXPECT_TRUE(testsupport::writeFile(settings + "/Orvalt.ini", ini));
        QProcessEnvironment env = appprocess::HeadlessEnvironment();
        // Each computer gets its own home, which is also where the .pgpass of bench7 is found.
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        // A password exported in the shell that runs the tests would otherwise reach every
        // computer and hide whether .pgpass works.
        env.remove("ORVALT_DB_PASSWORD");
        return env;
    }

    TempPostgres server;
    QTemporaryDir dir;
};

TEST_F(Plant, AFreshServerReachesTwoBenchesAndADashboardByTheReadmesCommands)
{
    const QString super = server.user(), superPassword = server.password();
    // 1. The administrator, and the database it owns.
    ASSERT_EQ(sql(super, superPassword, "CREATE ROLE orvalt_admin LOGIN CREATEROLE PASSWORD 'admin-secret'",
                  "postgres")
                  .exitCode,
              0);
    // The superuser creates the database for orvalt_admin, whose role has CREATEROLE but not
    // CREATEDB.
    const Psql created = client("createdb", super, superPassword, {"-O", "orvalt_admin", "orvalt"});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();

    // 2. The schema, the roles and their grants, by the administrator's own connection.
    QProcessEnvironment admin = computer("admin", "orvalt_admin");
    // Runs before the password is put into the environment, so printing the SQL has to succeed
    // without it.
    const appprocess::Outcome printed = appprocess::RunOrvalt({"--history-sql"}, admin);
    EXPECT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    EXPECT_TRUE(printed.out.contains("CREATE ROLE orvalt_bench")) << printed.out.toStdString();
    admin.insert("ORVALT_DB_PASSWORD", "admin-secret");
    const appprocess::Outcome upgraded = appprocess::RunOrvalt({"--history-upgrade"}, admin);
    ASSERT_EQ(upgraded.exitCode, 0) << upgraded.err.toStdString();
    // The number follows the program's schema version and has to change with it.
    EXPECT_TRUE(upgraded.err.contains("schema version 5")) << upgraded.err.toStdString();

    // 3. A login for each bench and one for the dashboards.
    for (const char *statement :
         {"CREATE ROLE bench7 LOGIN PASSWORD 'bench7-secret' IN ROLE orvalt_bench",
          "CREATE ROLE bench8 LOGIN PASSWORD 'bench8-secret' IN ROLE orvalt_bench",
          "CREATE ROLE dashboard LOGIN PASSWORD 'dashboard-secret' IN ROLE orvalt_reader"}) {
        // CREATEROLE lets the administrator do this without the superuser; IN ROLE fails unless
        // the upgrade has already made the group role.
        const Psql r = sql("orvalt_admin", "admin-secret", statement);
        ASSERT_EQ(r.exitCode, 0) << statement << ": " << r.err.toStdString();
    }

    // 4. Two benches test: one finds its password in ~/.pgpass, the other in the environment.
    const QProcessEnvironment bench7 = computer("bench7", "bench7", "line3-bench7");
    const QString pgpass = dir.filePath("bench7/.pgpass");
    // Host, port, database and user must match the connection in Orvalt.ini, or the entry is
    // passed over.
    ASSERT_TRUE(testsupport::writeFile(pgpass, QStringLiteral("%1:%2:orvalt:bench7:bench7-secret\n")
                                                   .arg(server.host())
                                                   .arg(server.port())
                                                   .toUtf8()));
    // On Unix the client library ignores a password file that group or others can access.
    ASSERT_TRUE(QFile::setPermissions(pgpass, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // No station name is given here, which the check of station = bench below relies on.
    QProcessEnvironment bench8 = computer("bench8", "bench8");
    bench8.insert("ORVALT_DB_PASSWORD", "bench8-secret");
    for (const QProcessEnvironment &env : {bench7, bench8}) {
        const appprocess::Outcome r = appprocess::RunOrvalt({"--batch", "input", "--simulate"}, env);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Exit status 0 is not enough: a result that only reached the local queue does not give
        // status 5, so the message is checked too.
        EXPECT_FALSE(r.err.contains("cannot be written")) << r.err.toStdString();
    }

    // The dashboard reads the rows and the views, and nothing else.
    const auto read = [&](const char *statement) { return sql("dashboard", "dashboard-secret", statement); };
    EXPECT_EQ(read("SELECT count(*) FROM results").out, "2");
    // The station's name from its settings, else the computer's.
    EXPECT_EQ(read("SELECT count(*) FROM results WHERE station = 'line3-bench7'").out, "1");
    // Only the row of bench8 matches, since bench7 stored its configured name instead.
    EXPECT_EQ(read("SELECT count(*) FROM results WHERE station = bench").out, "1");
    // The sum stays 2 even if the view spreads the two tests over several rows.
    EXPECT_EQ(read("SELECT sum(tested) FROM results_daily").out, "2");
    // Both rows must meet every condition; serial is null because neither run was given a product.
    EXPECT_EQ(
        read(
            "SELECT count(*) FROM results WHERE simulated = 1 AND program_version IS NOT NULL AND limits_profile = "
            "'default' AND passed IS NOT NULL AND pf > 0 AND serial IS NULL")
            .out,
        "2");
    EXPECT_EQ(read("SELECT count(*) FROM results_failures").exitCode, 0);
    EXPECT_NE(read("INSERT INTO results (uid, recorded_at, kind) VALUES (gen_random_uuid(), now(), 'input')")
                  .exitCode,
              0);
    // A bench adds rows and changes nothing else; the tables are the administrator's.
    const auto bench = [&](const char *statement) { return sql("bench7", "bench7-secret", statement); };
    EXPECT_NE(bench("DELETE FROM results").exitCode, 0);
    EXPECT_NE(bench("UPDATE results SET vrms = 0").exitCode, 0);
    EXPECT_NE(bench("ALTER TABLE results ADD COLUMN x integer").exitCode, 0);
    EXPECT_NE(bench("CREATE TABLE mine (x integer)").exitCode, 0);
    // Ownership comes from the connection that ran the upgrade, and PostgreSQL lets only an owner
    // or a superuser alter a table.
    EXPECT_EQ(read("SELECT tableowner FROM pg_tables WHERE tablename = 'results'").out, "orvalt_admin");
    // Counted again to show that the refused statements left both rows in place.
    EXPECT_EQ(read("SELECT count(*) FROM results").out, "2");

    // The audit trail: a bench adds entries and reads them, and can neither change nor remove one.
    EXPECT_EQ(bench("INSERT INTO audit (uid, recorded_at, station, role, who, what, description) VALUES "
                    "(gen_random_uuid(), now(), 'line3-bench7', 'engineer', 'bench7', 'limits', 'saved')")
                  .exitCode,
              0);
    // Exactly one entry also means that the earlier batch runs added none of their own.
    EXPECT_EQ(bench("SELECT count(*) FROM audit").out, "1");
    EXPECT_NE(bench("UPDATE audit SET description = 'nothing'").exitCode, 0);
    EXPECT_NE(bench("DELETE FROM audit").exitCode, 0);
    // TRUNCATE is a privilege separate from DELETE in PostgreSQL, so it needs its own check.
    EXPECT_NE(bench("TRUNCATE audit").exitCode, 0);
    // Still the inserted text, not 'nothing', and proof that the dashboard may read the trail.
    EXPECT_EQ(read("SELECT description FROM audit").out, "saved");
    EXPECT_NE(read("DELETE FROM audit").exitCode, 0);
}

} // namespace
