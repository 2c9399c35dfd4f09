// The engineer's password in the program: each protected command of the window refused without it
// and carried out with it; `orvalt --set-engineer-password` from a pipe.
#include "analysis/ThdMethod.h"
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "control/ViewState.h"
#include "history/HistoryDatabase.h"
#include "limits/LimitsStore.h"
#include "limits/ui/LimitsDialog.h"
#include "pages/ui/CVelkView.h"
#include "platform/Language.h"
#include "tests/app_process.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"
#include "trust/EngineerPassword.h"
#include "trust/ui/EngineerPasswordDialog.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs the main window inside the test process on stores of its own. The constructor puts the data
// folder, the limits store and the password in place and only then starts the program; the
// destructor ends the program before taking them away again. Tests check `ok` first, send commands
// through run(), and read the effects from state(), the recorded message boxes and audit().
struct TrustBench {
    TrustBench(const std::function<void(MemorySettingsStore &)> &before = {})
    {
        // The results history and its audit trail in a folder of the test's own.
        previousData = qgetenv("XDG_DATA_HOME");
        // Set before InitInstance, so that the history opened at start does not land in the user's
        // own data folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        // The one chance to seed the settings that InitInstance will read; an empty function is
        // skipped.
        if (before)
            before(store);
        setLimitsStore(&limits);
        setEngineerPassword(&password);
        app = std::make_unique<CVelkApp>(testsupport::binDir() + "orvalt");
        // The Chinese locale decides the language of the message boxes, which the wrong password
        // test compares word for word.
        ok = app->InitInstance({}, QLocale::Chinese, &store);
    }
    ~TrustBench()
    {
        // The program has to end while the stores are still set. The pointers are cleared
        // afterwards because both objects die with the bench.
        app->ExitInstance(0);
        setEngineerPassword(nullptr);
        setLimitsStore(nullptr);
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing, so either state is restored exactly.
        if (previousData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previousData);
    }
    std::vector<AuditEvent> audit()
    {
        // Entries are written in the background; reading before the history is idle could miss the
        // latest ones.
        EXPECT_TRUE(frame().resultsHistory().waitUntilIdle(20000));
        HistoryDatabase db(frame().resultsHistory().settings(), QStringLiteral("audit-probe"));
        std::vector<AuditEvent> events;
        QString error;
        EXPECT_TRUE(db.fetchAudit(100, &events, &error)) << error.toStdString();
        return events;
    }
    CMainFrame &frame() { return *app->mainFrame(); }
    ViewState &state() { return frame().view().state(); }
    bool run(int id) { return frame().commands().execute(id); }

    QByteArray previousData;
    // Declared before `limits` and `password`, whose initialisers take their paths from it.
    // Members are built in this order and destroyed in reverse, so the folder also outlives both.
    QTemporaryDir dir;
    LimitsStore limits{dir.filePath("Orvalt-limits.json")};
    EngineerPassword password{dir.filePath("engineer-password")};
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    // Declared after the settings store and the sink, so the program is destroyed before the
    // objects it uses.
    std::unique_ptr<CVelkApp> app;
    // Keeps InitInstance's result, since a constructor cannot use ASSERT; each test asserts it
    // before touching the window.
    bool ok = false;
};

EngineerPasswordDialog *passwordDialog()
{
    // The cast gives null both when no dialog is up and when another kind of dialog is, so it
    // serves as the "is it there yet" test.
    return qobject_cast<EngineerPasswordDialog *>(QApplication::activeModalWidget());
}

// Answers the password dialog once it is up: with `text`, or cancels it when text is null.
testsupport::WhenReady answerPassword(const char *text)
{
    return testsupport::WhenReady([] { return passwordDialog() != nullptr; },
                                  [text] {
                                      EngineerPasswordDialog *dialog = passwordDialog();
                                      if (!text) {
                                          dialog->reject();
                                          return;
                                      }
                                      dialog->field()->setText(QString::fromUtf8(text));
                                      dialog->accept();
                                  },
                                  [] {
                                      if (auto *modal =
                                              qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                                          modal->reject();
                                  });
}

} // namespace

TEST(AppTrust, WithoutAPasswordEverythingStaysOpen)
{
    TrustBench bench;
    ASSERT_TRUE(bench.ok);
    // Only a change is expected here, whatever the start value.
    const int wide = bench.state().wideBand;
    EXPECT_TRUE(bench.run(Cmd::WideBand));
    EXPECT_NE(bench.state().wideBand, wide);
    // With no password set there is nothing to lock.
    EXPECT_FALSE(bench.frame().commands().isEnabled(Cmd::EngineerLock));
    EXPECT_TRUE(bench.sink.boxes.empty());
}

TEST(AppTrust, EachProtectedCommandAsksAndARightPasswordCarriesItOut)
{
    TrustBench bench;
    ASSERT_TRUE(bench.ok);
    QString reason;
    // Set while the program is already running: protection has to begin without a restart.
    ASSERT_TRUE(bench.password.set("engineer 1", &reason));

    // Each one asks; cancelled, none changes anything (the dialog commands open nothing else).
    const QString method = thdMethod;
    // For the two dialog commands and for a THD method already in use, the unchanged state proves
    // little; there acted() is the real check that the password was asked for.
    for (int id :
         {Cmd::AcceptanceLimits, Cmd::PortDevices, Cmd::WideBand, Cmd::ShowMAW, Cmd::ThdIec, Cmd::ThdCsa}) {
        SCOPED_TRACE(id);
        const int wide = bench.state().wideBand, maw = bench.state().showMAW;
        auto answer = answerPassword(nullptr);
        bench.run(id);
        EXPECT_TRUE(answer.acted());
        EXPECT_EQ(bench.state().wideBand, wide);
        EXPECT_EQ(bench.state().showMAW, maw);
        EXPECT_EQ(thdMethod, method);
    }

    // A wrong password is refused with its box.
    {
        auto answer = answerPassword("engineer 2");
        bench.run(Cmd::WideBand);
        EXPECT_TRUE(answer.acted());
        EXPECT_EQ(bench.state().wideBand, 0);
        // Exactly one box also shows that the six cancelled dialogs before raised none.
        ASSERT_EQ(bench.sink.boxes.size(), 1u);
        EXPECT_EQ(bench.sink.boxes[0].text, "工程师密码错误。");
    }
    // The right one carries the command out, and the next command asks nothing.
    {
        auto answer = answerPassword("engineer 1");
        bench.run(Cmd::WideBand);
        EXPECT_TRUE(answer.acted());
        EXPECT_EQ(bench.state().wideBand, 1);
    }
    // No answer is prepared here. The right password given above keeps protection open for later
    // commands, so no dialog may appear.
    bench.run(Cmd::ShowMAW);
    EXPECT_EQ(bench.state().showMAW, 1);

    // Locked again, it asks again.
    EXPECT_TRUE(bench.run(Cmd::EngineerLock));
    {
        auto answer = answerPassword(nullptr);
        bench.run(Cmd::ShowMAW);
        EXPECT_TRUE(answer.acted());
        EXPECT_EQ(bench.state().showMAW, 1);
    }
    bench.state().showMAW = 0;
}

TEST(AppTrust, SetEngineerPasswordFromAPipeKeepsOnlyTheHash)
{
    QTemporaryDir home;
    QProcessEnvironment env = appprocess::HeadlessEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path());
    const QString file = home.path() + "/Local AppWizard-Generated Applications/engineer-password";

    // Closing the write channel gives the child its end of input, as a finished pipe would. A
    // crash is returned as -1 so that it cannot pass for one of the expected exit codes.
    const auto setWith = [&env](const QByteArray &input) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(testsupport::binDir() + QStringLiteral("orvalt"), {"--set-engineer-password"});
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(20000));
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    // An empty line is no password: the run fails and leaves no file behind.
    EXPECT_EQ(setWith("\n"), 1);
    EXPECT_FALSE(QFile::exists(file));
    // The space belongs to the password and the line end does not, as verify("pass word") shows
    // below.
    EXPECT_EQ(setWith("pass word\n"), 0);
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray hash = stored.readAll();
    // The usual prefix of an encoded Argon2id hash, which carries its own salt and parameters;
    // that is why the file alone is enough for verify() below.
    EXPECT_TRUE(hash.startsWith("$argon2id$"));
    EXPECT_FALSE(hash.contains("pass"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask drops the file type bits from st_mode; what is left must be read and write for the
    // owner and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(EngineerPassword(file).verify("pass word"));

    // A file name next to the option is a usage error, 2, unlike the refused empty password, 1.
    EXPECT_EQ(appprocess::RunOrvalt({"--set-engineer-password", "x.vlk"}, env).exitCode, 2);
}

TEST(AppTrust, TheAuditTrailHoldsEachKindOfChange)
{
    // The calibration files as last seen are not the ones there now: changed outside the program.
    TrustBench bench([](MemorySettingsStore &store) {
        // Stands as the digest from the last run. It differs from that of the present files, so
        // the start itself makes the first entry, before any command.
        store.writeText("Trust", "calibrationSha256", QString(64, QLatin1Char('0')));
    });
    ASSERT_TRUE(bench.ok);
    QString reason;
    // Setting the password directly on the object adds no entry; the command line option does, as
    // the next test shows.
    ASSERT_TRUE(bench.password.set("pw", &reason));
    {
        auto answer = answerPassword("wrong");
        bench.run(Cmd::WideBand);
    }
    {
        auto answer = answerPassword("pw");
        bench.run(Cmd::ThdCsa);
        EXPECT_TRUE(answer.acted());
    }
    {
        // The limits dialog, accepted as it opens: the file is saved.
        testsupport::WhenReady accept(
            [] { return qobject_cast<LimitsDialog *>(QApplication::activeModalWidget()) != nullptr; },
            [] { qobject_cast<LimitsDialog *>(QApplication::activeModalWidget())->accept(); },
            [] {
                if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    modal->reject();
            });
        bench.run(Cmd::AcceptanceLimits);
        EXPECT_TRUE(accept.acted());
    }
    // Makes a second "setting" entry and puts the global THD method back to IEC, where it stood
    // before.
    bench.run(Cmd::ThdIec);

    const std::vector<AuditEvent> events = bench.audit();
    // Calibration, wrong password, CSA, limits and IEC. The accepted password makes no entry of
    // its own.
    ASSERT_EQ(events.size(), 5u);
    // Entries made in the same millisecond may come in either order: each is found by its kind.
    const auto find = [&events](const char *what,
                                const QString &description = QString()) -> const AuditEvent * {
        for (const AuditEvent &e : events)
            if (e.what == QLatin1String(what) && (description.isEmpty() || e.description == description))
                return &e;
        ADD_FAILURE() << "no entry " << what << " " << description.toStdString();
        return nullptr;
    };
    const AuditEvent *calibration = find("calibration");
    ASSERT_TRUE(calibration);
    EXPECT_EQ(calibration->who, "outside the program");
    EXPECT_EQ(calibration->oldSha256, QString(64, QLatin1Char('0')));
    EXPECT_EQ(calibration->newSha256.size(), 64);
    // The new digest replaces the stored one, so the next start compares with the files as they
    // are now.
    EXPECT_EQ(bench.store.readText("Trust", "calibrationSha256", ""), calibration->newSha256);

    const AuditEvent *wrong = find("password");
    ASSERT_TRUE(wrong);
    // The refused attempt is booked under the role still in force; the change made after the right
    // password is booked as "engineer".
    EXPECT_EQ(wrong->role, "operator");
    EXPECT_EQ(wrong->description, "wrong engineer password refused");

    const AuditEvent *csa = find("setting", "wideBand=0 showMAW=0 thd=IEC -> wideBand=0 showMAW=0 thd=CSA");
    ASSERT_TRUE(csa);
    EXPECT_EQ(csa->role, "engineer");
    EXPECT_NE(csa->oldSha256, csa->newSha256);
    EXPECT_TRUE(find("setting", "wideBand=0 showMAW=0 thd=CSA -> wideBand=0 showMAW=0 thd=IEC"));

    const AuditEvent *limits = find("limits");
    ASSERT_TRUE(limits);
    // No limits file existed before the dialog was accepted, so there is nothing to take an old
    // digest of.
    EXPECT_TRUE(limits->oldSha256.isEmpty());
    EXPECT_EQ(limits->newSha256, bench.limits.sha256());
    for (const AuditEvent &e : events) {
        EXPECT_FALSE(e.station.isEmpty());
        EXPECT_FALSE(e.recordedAt.isEmpty());
        EXPECT_FALSE(e.who.isEmpty());
    }
}

TEST(AppTrust, TheAuditTrailOnTheCommandLine)
{
    QTemporaryDir home;
    QProcessEnvironment env = appprocess::HeadlessEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(testsupport::binDir() + QStringLiteral("orvalt"), {"--set-engineer-password"});
    // Prepares the one entry expected below: the password set through the program itself, in the
    // same data folder that --audit reads.
    process.write("pw\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(20000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const appprocess::Outcome printed = appprocess::RunOrvalt({"--audit", "--json", "-"}, env);
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    const QJsonArray audit = QJsonDocument::fromJson(printed.out).object()["audit"].toArray();
    ASSERT_EQ(audit.size(), 1);
    const QJsonObject entry = audit[0].toObject();
    EXPECT_EQ(entry["what"].toString(), "password");
    EXPECT_EQ(entry["description"].toString(), "engineer password set");
    // No earlier password, so no old digest. The new one is a SHA-256 in hex, 64 characters.
    EXPECT_TRUE(entry["oldSha256"].toString().isEmpty());
    EXPECT_EQ(entry["newSha256"].toString().size(), 64);
    // The trail may show a digest but not the stored password hash itself.
    EXPECT_FALSE(printed.out.contains("argon2"));

    // As with --stats, both a missing --json and a --json without its target are usage errors.
    EXPECT_EQ(appprocess::RunOrvalt({"--audit"}, env).exitCode, 2);
    EXPECT_EQ(appprocess::RunOrvalt({"--audit", "--json"}, env).exitCode, 2);
}

TEST(AppTrust, MakeGoldenOnTheCommandLineTakesThePasswordAndHoldsProductionForItsCheck)
{
    QTemporaryDir home;
    QProcessEnvironment env = appprocess::HeadlessEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    // Feeds the password on standard input, since these options read it from there; -1 again marks
    // a crash.
    const auto withInput = [&env](const QStringList &args, const QByteArray &input) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(testsupport::binDir() + QStringLiteral("orvalt"), args);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    const QString unit = home.filePath("golden.vlk");
    // Simulated measurements make the unit file that serves as reference. This runs before a
    // password or a reference exists, so nothing holds it back.
    ASSERT_EQ(appprocess::RunOrvalt(
                  {"--batch", "input", "--simulate", "--save", unit, "--product", "type=T8-36W"}, env)
                  .exitCode,
              0);
    ASSERT_EQ(withInput({"--set-engineer-password"}, "pw\n"), 0);
    // Refused with 1 and without a reference file, yet the attempt is recorded: it is the second
    // "password" in the trail below.
    EXPECT_EQ(withInput({"--make-golden", unit}, "wrong\n"), 1);
    EXPECT_FALSE(
        QFile::exists(home.path() + "/config/Local AppWizard-Generated Applications/Orvalt-golden.json"));
    ASSERT_EQ(withInput({"--make-golden", unit}, "pw\n"), 0);

    // The same arguments serve three runs, so the different results come from the state of the
    // golden check alone.
    const QStringList production = {"--batch", "input",     "--simulate", "--json",
                                    "-",       "--product", "type=T8-36W"};
    appprocess::Outcome refused = appprocess::RunOrvalt(production, env);
    // A new reference counts as unchecked: production is held with 6, and the JSON repeats the
    // status for scripts that read only the output.
    EXPECT_EQ(refused.exitCode, 6) << refused.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(refused.out).object();
    EXPECT_EQ(json["exitStatus"].toInt(), 6);
    EXPECT_TRUE(refused.err.contains("Golden check due")) << refused.err.toStdString();

    // Only --golden is added. The simulated unit matches the reference made from the same
    // simulation, so the check passes and lifts the hold, as the plain run after it shows with 0.
    appprocess::Outcome check = appprocess::RunOrvalt(production + QStringList{"--golden"}, env);
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(check.out).object()["tests"].toArray().at(0)["verdict"].toString(),
              "GOLDEN PASS");
    EXPECT_EQ(appprocess::RunOrvalt(production, env).exitCode, 0);

    // The trail: the password set, the wrong one, the reference made, the check.
    const appprocess::Outcome printed = appprocess::RunOrvalt({"--audit", "--json", "-"}, env);
    QStringList what;
    for (const QJsonValue &v : QJsonDocument::fromJson(printed.out).object()["audit"].toArray())
        what << v["what"].toString();
    // Neither the held run nor the production run after the check adds an entry, and the accepted
    // password for --make-golden shows only as "golden".
    EXPECT_EQ(what, QStringList({"password", "password", "golden", "golden"})) << printed.out.toStdString();
}
