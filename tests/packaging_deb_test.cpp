/*
 * Builds the Debian package from the build tree with cpack and checks what a user would get from
 * it. The fixture makes the package once before the first test and shares its path through static
 * members; if a tool is missing or the tree is incomplete, it leaves a reason there and the tests
 * are skipped. The tests then read the package with dpkg-deb and lintian, compare the manual pages
 * with the programs' own help, and unpack the package to run what is inside. The tools and
 * programs are started through runProgram(), except man, which needs an environment of its own.
 */
#include "Version.h"
#include "record/DocumentFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// exitCode is -1 after a crash, which cannot be mistaken for a normal exit code of 0 to 255.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end, for two minutes at most; running past that fails the test. An empty
// workDir keeps the directory of the test itself.
Outcome runProgram(const QString &program, const QStringList &args, const QString &workDir = QString())
{
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without DISPLAY a program cannot fall back on an X display, so the packaged program has to
    // do its export without one. LANG asks the tools for untranslated messages, as the tests
    // search their output for English text.
    env.remove("DISPLAY");
    env.insert("LANG", "C");
    process.setProcessEnvironment(env);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    Outcome r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

// The package of this build tree, made once for all the tests below.
class DebianPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<QTemporaryDir>();
        const QString cpack = QStringLiteral(ORVALT_CPACK);
        // These are conditions of the computer and not faults of the package, so they lead to a
        // skip.
        if (!QFileInfo(cpack).isExecutable() || QStandardPaths::findExecutable("dpkg-deb").isEmpty() ||
            QStandardPaths::findExecutable("dpkg-shlibdeps").isEmpty()) {
            why = "cpack, dpkg-deb or dpkg-shlibdeps is missing";
            return;
        }
        // cpack reads its configuration from the directory it runs in, hence the build tree; -B
        // puts the package into the temporary folder and keeps the tree free of it.
        const Outcome made =
            runProgram(cpack, {"-G", "DEB", "-B", folder->path()}, QStringLiteral(ORVALT_BUILD_DIR));
        // A tree built only in part (some targets) cannot be packaged whole.
        if (made.exitCode != 0 && made.out.contains("cannot find")) {
            why = "the build tree is incomplete";
            return;
        }
        // Another failure of cpack is a real one. deb then stays empty, and SetUp() fails the
        // tests instead of skipping them.
        ASSERT_EQ(made.exitCode, 0) << made.out.toStdString() << made.err.toStdString();
        const QStringList debs = QDir(folder->path()).entryList({"orvalt_*.deb"}, QDir::Files);
        ASSERT_EQ(debs.size(), 1) << debs.join(' ').toStdString();
        deb = folder->filePath(debs[0]);
    }
    // Deletes the package with its folder once the last test of the suite is done.
    static void TearDownTestSuite() { folder.reset(); }
    void SetUp() override
    {
        if (!why.empty())
            GTEST_SKIP() << why;
        ASSERT_FALSE(deb.isEmpty());
    }

    // Static because GoogleTest makes a new fixture object for each test, while the package is
    // made once.
    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline QString deb;
    static inline std::string why;
};

TEST_F(DebianPackage, HoldsTheProgramsTheirFilesAndTheDesktopIntegration)
{
    const Outcome listing = runProgram("dpkg-deb", {"-c", deb});
    ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    // Each line of the listing ends with the path (and, for a link, " -> target"); the mode is first.
    QMap<QString, QString> entries;
    for (const QString &line : listing.out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        // Mode, owner, size, date and time come first, so the path is field 5. For a link, field 6
        // is the arrow and field 7 the target, which is there when the line has more than path + 2
        // fields. mid(1) takes off the dot: ./usr/bin/orvalt is stored as /usr/bin/orvalt. A name
        // with a space in it would be cut short.
        const qsizetype path = fields.indexOf(QRegularExpression("^\\./.*"));
        ASSERT_GE(path, 0) << line.toStdString();
        entries[fields[path].mid(1)] =
            fields[0] + (fields.size() > path + 2 ? " -> " + fields[path + 2] : "");
    }
    struct Expect {
        const char *path;
        const char *entry; // the mode, and the target of a link
    };
    // Not a full list: a further file passes unless one of the checks after the table rejects it.
    // The links in /usr/bin are relative, so they also work in a package unpacked elsewhere, as
    // the last test needs.
    const Expect expected[] = {
        {"/usr/lib/orvalt/orvalt", "-rwxr-xr-x"},
        {"/usr/lib/orvalt/orvalt-analyze", "-rwxr-xr-x"},
        {"/usr/lib/orvalt/orvalt-sim", "-rwxr-xr-x"},
        {"/usr/bin/orvalt", "lrwxrwxrwx -> ../lib/orvalt/orvalt"},
        {"/usr/bin/orvalt-analyze", "lrwxrwxrwx -> ../lib/orvalt/orvalt-analyze"},
        {"/usr/bin/orvalt-sim", "lrwxrwxrwx -> ../lib/orvalt/orvalt-sim"},
        {"/usr/lib/orvalt/Orvalt_En.qm", "-rw-r--r--"},
        {"/etc/orvalt/dat1.dat", "-rw-r--r--"},
        {"/etc/orvalt/dat2.dat", "-rw-r--r--"},
        {"/etc/orvalt/dat3.dat", "-rw-r--r--"},
        {"/usr/lib/orvalt/dat1.dat", "lrwxrwxrwx -> /etc/orvalt/dat1.dat"},
        {"/usr/lib/orvalt/dat2.dat", "lrwxrwxrwx -> /etc/orvalt/dat2.dat"},
        {"/usr/lib/orvalt/dat3.dat", "lrwxrwxrwx -> /etc/orvalt/dat3.dat"},
        {"/usr/share/applications/orvalt.desktop", "-rw-r--r--"},
        {"/usr/share/mime/packages/orvalt-mime.xml", "-rw-r--r--"},
        {"/usr/share/icons/hicolor/scalable/apps/orvalt.svg", "-rw-r--r--"},
        {"/usr/share/icons/hicolor/32x32/apps/orvalt.png", "-rw-r--r--"},
        {"/usr/share/icons/hicolor/48x48/apps/orvalt.png", "-rw-r--r--"},
        {"/usr/share/doc/orvalt/README.md", "-rw-r--r--"},
        {"/usr/share/doc/orvalt/copyright", "-rw-r--r--"},
        {"/usr/share/doc/orvalt/changelog.gz", "-rw-r--r--"},
        {"/usr/share/man/man1/orvalt.1.gz", "-rw-r--r--"},
        {"/usr/share/man/man1/orvalt-sim.1.gz", "-rw-r--r--"},
        {"/usr/share/man/man1/orvalt-analyze.1.gz", "-rw-r--r--"},
    };
    // value() gives an empty string for a path that is not in the package, so a missing file fails
    // like a wrong mode.
    for (const Expect &e : expected)
        EXPECT_EQ(entries.value(QString::fromLatin1(e.path)).toStdString(), e.entry) << e.path;
    // Nothing of the build or the tests comes along.
    for (const QString &path : entries.keys())
        EXPECT_TRUE(path.startsWith("/usr/") || path.startsWith("/etc/")) << path.toStdString();
    // Searches the whole path for these letters, so a file called "latest" would fail here too.
    EXPECT_FALSE(entries.keys().join('\n').contains("test")) << listing.out.toStdString();
}

TEST_F(DebianPackage, LintianFindsNoErrorAndNoWarning)
{
    if (QStandardPaths::findExecutable("lintian").isEmpty())
        GTEST_SKIP() << "lintian is missing (scripts/deps.sh installs it)";
    // Root is told that lintian would rather not run as root; that is no finding of the package.
    const Outcome r = runProgram("lintian", {"--tag-display-limit", "0", "--fail-on", "none", deb});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    QStringList findings;
    for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("E: ") || line.startsWith("W: "))
            findings << line;
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

TEST_F(DebianPackage, TheManualPagesNameEveryOptionOfTheirProgram)
{
    // Each page as man shows it, without a warning of the formatter.
    for (const char *program : {"orvalt", "orvalt-sim", "orvalt-analyze"}) {
        SCOPED_TRACE(program);
        // The page comes from the build tree; %1 is the program's name and the .1 after it the
        // manual section, as in orvalt.1.
        const QString page = QStringLiteral(ORVALT_BUILD_DIR "/packaging/man/%1.1").arg(program);
        ASSERT_TRUE(QFileInfo::exists(page));
        QProcess man;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed width and locale give the same text whatever terminal and language the tests run
        // in.
        env.insert("MANWIDTH", "80");
        env.insert("LC_ALL", "C.UTF-8");
        man.setProcessEnvironment(env);
        man.start("man", {"--warnings", "-E", "UTF-8", "-l", page});
        ASSERT_TRUE(man.waitForFinished(60000));
        const QString shown = QString::fromUtf8(man.readAllStandardOutput());
        EXPECT_TRUE(man.readAllStandardError().isEmpty());
        EXPECT_TRUE(shown.contains(ORVALT_VERSION)) << shown.toStdString();
        // The options the program's own --help names.
        const Outcome help = runProgram(testsupport::binDir() + program, {"--help"});
        ASSERT_EQ(help.exitCode, 0);
        // Takes a long option at the start of the text or after white space: "-h, --help" gives
        // --help.
        const QRegularExpression option("(?:^|\\s)(--[a-z][a-z0-9-]*)");
        auto it = option.globalMatch(help.out);
        int options = 0;
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            ++options;
            EXPECT_TRUE(shown.contains(name)) << name.toStdString();
        }
        // Guards the loop above, which would pass without checking anything if the help were empty
        // or written in another form.
        EXPECT_GE(options, 5);
    }
}

TEST_F(DebianPackage, NamesWhatItNeedsAndKeepsTheCalibrationAsConfiguration)
{
    // dpkg-deb -I indents the control fields by one space, and MultilineOption lets ^ and $ match
    // at each line. A field that is not there gives an empty string.
    const auto field = [](const QString &control, const char *name) {
        const QRegularExpression line(QStringLiteral("^ %1: (.*)$").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        return line.match(control).captured(1).trimmed();
    };
    const Outcome info = runProgram("dpkg-deb", {"-I", deb});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_EQ(field(info.out, "Package"), "orvalt");
    EXPECT_EQ(field(info.out, "Version"), ORVALT_VERSION);
    EXPECT_EQ(field(info.out, "Architecture"), runProgram("dpkg", {"--print-architecture"}).out.trimmed());
    QStringList depends;
    // Keeps the package name and drops the version condition, which follows the first space.
    for (const QString &d : field(info.out, "Depends").split(','))
        depends << d.trimmed().section(' ', 0, 0);
    for (const char *package :
         {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6printsupport6", "libc6", "libstdc++6",
          "fonts-noto-cjk", "fonts-liberation", "libqt6sql6", "libqt6sql6-sqlite", "libmosquitto1"})
        EXPECT_TRUE(depends.contains(package))
            << package << " in " << field(info.out, "Depends").toStdString();
    // removeDuplicates() returns how many it took out, so 0 means that no package is named twice.
    EXPECT_EQ(depends.removeDuplicates(), 0) << field(info.out, "Depends").toStdString();
    EXPECT_EQ(field(info.out, "Recommends"), "qt6-translations-l10n, libqt6sql6-psql");

    // dpkg does not silently replace a conffile that was changed on the computer, so a bench's own
    // calibration survives an upgrade only while these three files are listed.
    const Outcome conffiles = runProgram("dpkg-deb", {"-I", deb, "conffiles"});
    EXPECT_EQ(conffiles.out.split('\n', Qt::SkipEmptyParts),
              QStringList({"/etc/orvalt/dat1.dat", "/etc/orvalt/dat2.dat", "/etc/orvalt/dat3.dat"}));
}

TEST_F(DebianPackage, ThePackagedProgramRuns)
{
    QTemporaryDir root;
    // Unpacks without installing, so the test needs no root rights and leaves the system as it
    // was.
    ASSERT_EQ(runProgram("dpkg-deb", {"-x", deb, root.path()}).exitCode, 0);
    ProductRecord product;
    product.type = QStringLiteral("T8");
    TestRecord record;
    record.sectionFlags = SectionInput;
    // 230.5 has an exact binary form, so the export can be searched for these very digits.
    record.Vrms = 230.5f;
    const QString doc = root.filePath("a.vlk");
    ASSERT_TRUE(testsupport::writeFile(doc, DocumentFile::write(product, record)));

    // The stripped program starts and reads a document without a window.
    const Outcome json = runProgram(root.filePath("usr/bin/orvalt"), {"--export", "json", doc});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_TRUE(json.out.contains("\"Vrms\": 230.5")) << json.out.left(300).toStdString();
    EXPECT_EQ(runProgram(root.filePath("usr/bin/orvalt-analyze"), {"--help"}).exitCode, 0);

    const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
    // The validator is optional here: without it the rest of the test still counts.
    if (!validate.isEmpty()) {
        const Outcome v = runProgram(validate, {root.filePath("usr/share/applications/orvalt.desktop")});
        EXPECT_EQ(v.exitCode, 0) << v.out.toStdString() << v.err.toStdString();
    }
}

} // namespace
