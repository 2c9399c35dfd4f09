#include "record/DocumentFile.h"
#include "record/RecordExport.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// The installed program's way: no display and no platform override, so a window would fail.
Outcome orvalt(const QStringList &args, const char *lang = "C", const QString &outputFile = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.remove("LC_ALL");
    env.remove("LC_MESSAGES");
    env.insert("LANG", lang);
    QProcess process;
    process.setProcessEnvironment(env);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(testsupport::binDir() + QStringLiteral("orvalt"), args);
    EXPECT_TRUE(process.waitForFinished(20000));
    Outcome r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override
    {
        product.type = QStringLiteral("YZ36RR, \"T8\"");
        product.inspector = QStringLiteral("张三");
        record = std::make_unique<TestRecord>();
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
    for (ExportFormat format : {ExportFormat::Json, ExportFormat::Csv}) {
        const char *name = format == ExportFormat::Json ? "json" : "csv";
        const Outcome r = orvalt({"--export", name, path});
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), ExportDocument(format, product, *record)) << name;
    }
}

TEST_F(Headless, HelpShowsEveryOptionInTheRunningLanguage)
{
    for (const char *lang : {"C", "zh_CN.UTF-8"}) {
        const Outcome r = orvalt({"--help"}, lang);
        EXPECT_EQ(r.exitCode, 0);
        const QString usage = QString::fromUtf8(r.out);
        for (const char *option :
             {"--simulate", "--com1", "--com2", "--export json|csv", "-h, --help", "  --  "})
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
    ASSERT_TRUE(testsupport::writeFile(shortFile, testsupport::readFile(path).left(70)));
    struct Case {
        QStringList args;
        int exitCode;
        QString says;
    };
    const Case cases[] = {
        {{"--export"}, 2, "--export needs a format: json or csv"},
        {{"--export", "xml", path}, 2, "--export needs a format: json or csv"},
        {{"--export", "json"}, 2, "--export needs a document"},
        {{"--export", "csv", path, path}, 2, "Only one document can be opened"},
        {{"--export", "json", "--print", path}, 2, "Unknown command-line option: --print"},
        {{"--export", "json", dir.filePath("missing.vlk")}, 1, "missing.vlk"},
        {{"--export", "json", shortFile}, 1, "ends before all of its data"},
        {{"--export", "csv", dir.path()}, 1, "It is a folder"},
    };
    for (const Case &c : cases) {
        const Outcome r = orvalt(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    EXPECT_TRUE(orvalt({"--export", "json"}, "zh_CN.UTF-8")
                    .err.contains(QStringLiteral("选项 --export 需要一个文档。")));
}

TEST_F(Headless, AFullDiskBehindStandardOutputIsAFailure)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const Outcome r = orvalt({"--export", "json", path}, "C", QStringLiteral("/dev/full"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Cannot write to standard output: No space left on device"))
        << r.err.toStdString();
}

} // namespace
