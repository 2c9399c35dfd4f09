/*
 * Runs the built programs as child processes, mostly without a display, and judges them by exit
 * code, standard output, standard error and the files they write. The fixture writes a fresh
 * document with known values for each of its tests, which pass the path on the command line and
 * look for those values in the result. Exit codes follow one scheme: 0 for success, 1 for a
 * document or output that fails, 2 for a wrong command line. Python and pdfinfo read some of the
 * results, so those are not checked merely against the program's own code.
 */
#include "record/DocumentFile.h"
#include "record/RecordExport.h"
#include "tests/app_process.h"
#include "tests/support/TestSupport.h"

#include "Version.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using appprocess::Outcome;

// The locale chooses the language of the messages: C gives English, zh_CN.UTF-8 Chinese. A
// non-empty outputFile receives standard output in place of the returned text.
Outcome orvalt(const QStringList &args, const char *lang = "C", const QString &outputFile = QString())
{
    return appprocess::RunOrvalt(args, appprocess::HeadlessEnvironment(lang), outputFile);
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The comma and the quotes force quoting in CSV and escaping in JSON, the inspector's name
        // takes text outside ASCII through, and the space in the path below tests argument
        // handling.
        product.type = QStringLiteral("YZ36RR, \"T8\"");
        product.inspector = QStringLiteral("张三");
        record = std::make_unique<TestRecord>();
        // These two sections decide what a report prints: two input pages and one start page.
        record->sectionFlags = SectionInput | SectionStart;
        record->Vrms = 219.9f;
        record->inputCurrentWave[7] = -0.0123f;
        record->startAlWave[499] = 0.3f;
        path = dir.filePath("bench 1.vlk");
        ASSERT_TRUE(testsupport::writeFile(path, DocumentFile::write(product, *record)));
    }
    QTemporaryDir dir;
    ProductRecord product;
    std::unique_ptr<TestRecord> record;
    QString path;
};

TEST_F(Headless, ExportWritesTheDocumentToStandardOutputWithoutAWindow)
{
    // The expected text comes from ExportDocument, called here on the same values. This shows that
    // reading the file and writing to standard output lose nothing; it does not judge the formats
    // themselves.
    for (ExportFormat format : {ExportFormat::Json, ExportFormat::Csv}) {
        const char *name = format == ExportFormat::Json ? "json" : "csv";
        const Outcome r = orvalt({"--export", name, path});
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), ExportDocument(format, product, *record)) << name;
    }
}

TEST_F(Headless, CsvLongLoadsAsOneTableInAnyCsvReader)
{
    const QString out = dir.filePath("long.csv");
    const Outcome r = orvalt({"--export", "csv-long", path}, "C", out);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // Python's own reader: one header, every row of its six columns, the values where they belong.
    QProcess python;
    // A failed assert ends Python with a non-zero code and leaves its message on standard error.
    // Rows are looked up by section, quantity and index, with an empty index for single values.
    // 219.9f has to come out as 219.9 and not as 219.89999, the digits it has as a double. The out
    // path becomes sys.argv[1].
    python.start("python3",
                 {"-c",
                  "import csv, sys\n"
                  "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                  "assert rows[0] == ['section','quantity','index','order','value','unit'], rows[0]\n"
                  "assert all(len(r) == 6 for r in rows), [r for r in rows if len(r) != 6][:3]\n"
                  "d = {(r[0], r[1], r[2]): r for r in rows[1:]}\n"
                  "assert d[('product', 'type', '')][4] == 'YZ36RR, \"T8\"'\n"
                  "assert d[('product', 'inspector', '')][4] == '张三'\n"
                  "assert d[('input', 'Vrms', '')][4:] == ['219.9', 'V']\n"
                  "assert d[('input', 'inputCurrentWave', '7')][4] == '-0.0123'\n"
                  "assert d[('input', 'inputCurrentHarmonics', '2')][3] == '1'\n"
                  "assert d[('start', 'startAlWave', '499')][4] == '0.3'\n"
                  "print(len(rows) - 1)\n",
                  out});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The script prints the number of rows without the header; the waves alone have hundreds of
    // points, so a small number means that samples are missing.
    EXPECT_GT(QString::fromUtf8(python.readAllStandardOutput()).trimmed().toInt(), 1000);
}

TEST_F(Headless, HelpShowsEveryOptionInTheRunningLanguage)
{
    for (const char *lang : {"C", "zh_CN.UTF-8"}) {
        const Outcome r = orvalt({"--help"}, lang);
        EXPECT_EQ(r.exitCode, 0);
        const QString usage = QString::fromUtf8(r.out);
        // These words are not translated, so the same list holds for both languages; the heading
        // checked after it differs.
        for (const char *option :
             {"--simulate", "--com1", "--com2", "--export json|csv", "--pdf", "--print", "--batch", "--save",
              "--json", "--product", "input-start", "printNames", "-h, --help", "  --  "})
            EXPECT_TRUE(usage.contains(QLatin1String(option))) << lang << " lacks " << option;
        EXPECT_TRUE(usage.contains(lang[0] == 'C' ? QStringLiteral("Usage:") : QStringLiteral("用法：")))
            << lang;
    }
    // Anywhere before the document, and in its short form.
    EXPECT_EQ(orvalt({"--simulate", "-h"}).exitCode, 0);
}

TEST_F(Headless, WrongArgumentsAndBadDocumentsSayWhyOnStandardError)
{
    const QString shortFile = dir.filePath("short.vlk");
    // The first 70 bytes keep the start of a good document, so reading begins well and fails for
    // want of data.
    ASSERT_TRUE(testsupport::writeFile(shortFile, testsupport::readFile(path).left(70)));
    struct Case {
        QStringList args;
        int exitCode;
        QString says;
    };
    // Code 2 stands for arguments that are wrong in themselves, 1 for a document that cannot be
    // read. The joined form --export=json is refused like an unknown option, because the format
    // has to be an argument of its own.
    const Case cases[] = {
        {{"--export"}, 2, "--export needs a format: json, csv or csv-long."},
        {{"--export", "xml", path},
         2,
         "Unknown export format \"xml\": the formats are json, csv and csv-long."},
        {{"--export=json", path},
         2,
         "orvalt: Unknown command-line option: --export=json\nTry 'orvalt --help'.\n"},
        {{"--fullscreen", path}, 2, "orvalt: Unknown command-line option: --fullscreen\n"},
        {{"--export", "json"}, 2, "--export needs a document"},
        {{"--export", "csv", path, path}, 2, "Only one document can be opened"},
        {{"--export", "json", "--fax", path}, 2, "Unknown command-line option: --fax"},
        {{"--export", "json", "--print", path}, 2, "Only one of --export, --pdf and --print can be given."},
        {{"--export", "json", dir.filePath("missing.vlk")}, 1, "missing.vlk"},
        {{"--export", "json", shortFile}, 1, "ends before all of its data"},
        {{"--export", "csv", dir.path()}, 1, "It is a folder"},
    };
    for (const Case &c : cases) {
        const Outcome r = orvalt(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        // Standard output stays empty on failure, so a script that redirects it does not take an
        // error text for exported data.
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    EXPECT_TRUE(orvalt({"--export", "json"}, "zh_CN.UTF-8")
                    .err.contains(QStringLiteral("选项 --export 需要一个文档。")));
}

TEST_F(Headless, AWrongCommandLineNeverOpensAWindowOrABox)
{
    // With a display too: the message is on standard error and the run ends at once with 2.
    QProcessEnvironment display = appprocess::HeadlessEnvironment();
    // The offscreen platform lets Qt open windows without a screen, so a box would really come up
    // here and keep the process from ending.
    display.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QStringList &args : {QStringList{"--bogus"}, QStringList{"--export=json", path},
                                    QStringList{"--simulate", "--export", "xml", path}}) {
        const Outcome r = appprocess::RunOrvalt(args, display);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("orvalt: ")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(CommandLine, TheThreeProgramsShareVersionHelpAndRefusals)
{
    QProcessEnvironment env = appprocess::HeadlessEnvironment();
    // No runtime folder: the toolkit's warning about it is not shown either.
    env.remove("XDG_RUNTIME_DIR");
    // Starts any of the three programs, where RunOrvalt starts orvalt alone. A crash is reported
    // as -1 so that it cannot pass for an exit code the program chose.
    auto run = [&](const QString &program, const QStringList &args) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(testsupport::binDir() + program, args);
        EXPECT_TRUE(process.waitForFinished(20000));
        Outcome r;
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput();
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    };
    for (const QString program : {"orvalt", "orvalt-sim", "orvalt-analyze"}) {
        SCOPED_TRACE(program.toStdString());
        const Outcome version = run(program, {"--version"});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(QString::fromUtf8(version.out), program + " " ORVALT_VERSION "\n");
        EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();

        const Outcome help = run(program, {"--help"});
        EXPECT_EQ(help.exitCode, 0);
        const QString usage = QString::fromUtf8(help.out);
        EXPECT_TRUE(usage.startsWith("Usage: " + program + " ")) << usage.toStdString();
        for (const char *line : {"\n  -h, --help ", "\n  --version ", "\nExit status"})
            EXPECT_TRUE(usage.contains(QLatin1String(line))) << line;
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

        const Outcome wrong = run(program, {"--bogus", "input", "frame"});
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_TRUE(wrong.out.isEmpty());
        EXPECT_TRUE(wrong.err.startsWith(program + ": ")) << wrong.err.toStdString();
        EXPECT_TRUE(wrong.err.contains("bogus")) << wrong.err.toStdString();
        EXPECT_TRUE(wrong.err.endsWith("Try '" + program + " --help'.\n")) << wrong.err.toStdString();
    }
}

TEST_F(Headless, AReportRunSaysNothingAboutTheRuntimeFolder)
{
    QProcessEnvironment env = appprocess::HeadlessEnvironment();
    // Without this variable Qt prints a warning on standard error, which would make the check for
    // an empty error text fail if it got through.
    env.remove("XDG_RUNTIME_DIR");
    const Outcome r = appprocess::RunOrvalt({"--pdf", dir.filePath("report.pdf"), path}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST_F(Headless, TheReportNamesTheStationOfTheSettings)
{
    QTemporaryDir config;
    // The settings file lies under XDG_CONFIG_HOME in a folder with this name. It has to match
    // exactly, or the program finds no station name.
    ASSERT_TRUE(QDir(config.path()).mkpath("Local AppWizard-Generated Applications"));
    ASSERT_TRUE(testsupport::writeFile(config.filePath("Local AppWizard-Generated Applications/Orvalt.ini"),
                                       "[Station]\nname=Line 3 bench 7\n"));
    QProcessEnvironment env = appprocess::HeadlessEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    const QString pdf = dir.filePath("station.pdf");
    const Outcome r = appprocess::RunOrvalt({"--pdf", pdf, path}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // pdfinfo prints the PDF's own properties. The station is expected as author, type and number
    // as subject; the fixture sets no number, so the 1 is the default of ProductRecord.
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString shown = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(shown.contains(QRegularExpression("Author:\\s+Line 3 bench 7\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QRegularExpression("Subject:\\s+Type: YZ36RR, \"T8\"  Number: 1\n")))
        << shown.toStdString();
}

TEST_F(Headless, AFullDiskBehindStandardOutputIsAFailure)
{
    // /dev/full is a device that refuses each write for lack of space; some systems do not have
    // it, so the test is skipped there.
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const Outcome r = orvalt({"--export", "json", path}, "C", QStringLiteral("/dev/full"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Cannot write to standard output: No space left on device"))
        << r.err.toStdString();
}

TEST_F(Headless, PdfWritesTheDocumentsReportWithoutAWindow)
{
    const struct {
        const char *lang;
        const char *title, *start, *footer;
    } cases[] = {
        {"C", "Electronic Ballast Test Report", "Start Characteristics", "Type:YZ36RR, \"T8\""},
        {"zh_CN.UTF-8", "电子镇流器性能分析报告", "启动特性", "产品型号:YZ36RR, \"T8\""},
    };
    for (const auto &c : cases) {
        const QString pdf = dir.filePath(QStringLiteral("report %1.pdf").arg(QLatin1String(c.lang)));
        const Outcome r = orvalt({"--pdf", pdf, path}, c.lang);
        EXPECT_EQ(r.exitCode, 0) << c.lang << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // Input and start: the two input pages and the start page.
        const QString text = appprocess::PdfText(pdf);
        // Each page ends in a form feed in the extracted text, so 2 input pages and 1 start page
        // give 3.
        EXPECT_EQ(text.count(QChar('\f')), 3) << c.lang;
        for (const char *expected : {c.title, c.start, c.footer})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << c.lang << " lacks " << expected;
    }
}

TEST_F(Headless, ReportsThatCannotBeMadeSayWhy)
{
    const QString empty = dir.filePath("empty.vlk");
    // A record as constructed has no section, so the document is valid but gives a report nothing
    // to print.
    auto nothing = std::make_unique<TestRecord>();
    ASSERT_TRUE(testsupport::writeFile(empty, DocumentFile::write(product, *nothing)));
    struct Case {
        QStringList args;
        int exitCode;
        QString says;
    };
    const Case cases[] = {
        {{"--pdf", dir.filePath("no such folder/out.pdf"), path}, 1, "Cannot write the report to"},
        {{"--pdf", dir.filePath("out.pdf"), empty}, 1, "there is nothing to print"},
        {{"--pdf", dir.filePath("out.pdf"), dir.filePath("missing.vlk")}, 1, "missing.vlk"},
        {{"--print", path}, 1, "Cannot print the report.\nNo default printer is set up."},
        {{"--pdf"}, 2, "--pdf needs the name of the PDF file"},
        {{"--print"}, 2, "--print needs a document"},
    };
    for (const Case &c : cases) {
        const Outcome r = orvalt(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    // Two of the cases above name this file, one with an empty document and one with a missing
    // one; neither may leave a file behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.pdf"))) << "no file for a report that could not be made";
}

} // namespace
