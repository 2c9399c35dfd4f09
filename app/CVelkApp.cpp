#include "app/CVelkApp.h"

#include "app/AppOptions.h"
#include "app/CMainFrame.h"
#include "app/GuiMessageSink.h"
#include "app/HistoryAdmin.h"
#include "app/LanguageFile.h"
#include "app/TerminationSignals.h"
#include "app/ToolBarImages.h"
#include "app/TrustCommands.h"
#include "batch/HeadlessReport.h"
#include "batch/StatisticsCommand.h"
#include "control/Options.h"
#include "control/ViewState.h"
#include "live/LiveWatch.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "record/DocumentController.h"
#include "record/DocumentFile.h"
#include "record/RecordExport.h"
#include "report/ui/DefaultPrinter.h"
#include "sim/EmbeddedSimulator.h"
#include "station/StationSettings.h"

#include "Version.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
const char kEnglishModule[] = "Orvalt_En.qm";
// Exit statuses of a run without a window: the work failed, or the command line was wrong.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

QtMessageHandler g_toolkitMessages = nullptr;

// The toolkit warns on standard error when the session has no runtime folder, and then uses one
// of its own: nothing the user must act on, and nothing the program keeps there.
void withoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_toolkitMessages)
        g_toolkitMessages(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}
} // namespace

CVelkApp::CVelkApp(const QString &programPath)
{
    g_appDir = programDirectory(programPath);
    g_english = 0;
}

CVelkApp::~CVelkApp()
{
    // After a normal run() this is the second call: the frame, translators and own store are
    // already null, so their branches are skipped. It matters for an object destroyed without an
    // explicit ExitInstance.
    ExitInstance(0);
}

QString CVelkApp::programDirectory(const QString &programPath)
{
    // The slash is kept so that a file name can be appended directly: "/opt/orvalt/orvalt" gives
    // "/opt/orvalt/", and "/orvalt" (cut 0) gives "/". A bare name has no slash and gives "./".
    const qsizetype cut = programPath.lastIndexOf('/');
    return cut < 0 ? QStringLiteral("./") : programPath.left(cut + 1);
}

QLocale::Language CVelkApp::systemLanguage()
{
    // The POSIX order of precedence: the first variable that is not empty decides, and an empty
    // one counts as unset.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) {
            // "zh_TW.UTF-8@variant": QLocale wants the language and region only.
            QString locale = value.section('.', 0, 0).section('@', 0, 0);
            // "C.UTF-8" ends up here too, as its encoding has been cut off by now.
            if (locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
                return QLocale::C;
            return QLocale(locale).language();
        }
    }
    return QLocale::system().language();
}

bool CVelkApp::loadResourceSet()
{
    // Only the English set can fail the start; the other branch returns true whether or not its
    // file loads.
    if (g_english) {
        const QString path = g_appDir + QLatin1String(kEnglishModule);
        auto module = std::make_unique<QTranslator>();
        // Load by its exact name: the translator would otherwise fall back to similar file names.
        if (!QFileInfo(path).isFile() || !module->load(path))
            return false;
        // Installing does not transfer ownership. The member keeps the translator alive until
        // ExitInstance, and moving the unique_ptr leaves the installed address unchanged.
        QCoreApplication::installTranslator(module.get());
        english = std::move(module);
        return true;
    }
    auto zh = std::make_unique<QTranslator>();
    // Without the toolkit's Chinese texts its dialogs stay English; that is no reason to stop.
    if (zh->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(zh.get());
        platformZh = std::move(zh);
    }
    return true;
}

bool CVelkApp::InitInstance(const QStringList &arguments, QLocale::Language language, SettingsStore *store)
{
    if (!store) {
        ownStore = std::make_unique<IniSettingsStore>(IniSettingsStore::defaultPath());
        store = ownStore.get();
    }
    setSettingsStore(store);

    g_english = ChooseEnglishFlag(ReadLanguageChoice(), language);
    if (!loadResourceSet()) {
        showMessage(QStringLiteral("Unable to load resource DLL!"), QStringLiteral("Orvalt"), MsgIcon::Error);
        return false;
    }

    AppOptions options;
    QString error;
    if (!ParseCommandLine(arguments, &options, &error)) {
        showMessage(error, QString(), MsgIcon::Error);
        return false;
    }
    if (!options.com1.isEmpty())
        setPortOverride(QStringLiteral("COM1"), options.com1);
    if (!options.com2.isEmpty())
        setPortOverride(QStringLiteral("COM2"), options.com2);
    // A demonstration bench: the simulated mainframe answers on COM1.
    if (options.simulate && simulateMainframeOn(QStringLiteral("COM1")).isEmpty())
        showMessage(tx("The simulated mainframe could not be started.", "无法启动模拟主机。"), QString(),
                    MsgIcon::Error);

    frame = std::make_unique<CMainFrame>();
    const bool ok =
        options.documentPath.isEmpty() ? frame->newDocument() : frame->openDocumentFile(options.documentPath);
    if (!ok) {
        frame.reset();
        return false;
    }
    frame->show();
    frame->repaint();
    // What an earlier run had to leave unsaved when it was ended. Offered before the signals are
    // taken: a signal under this question ends the program as before, and the copy stays for the
    // next start instead of being taken for a No.
    frame->documentController().offerRecoveryCopy();
    terminationSignals = std::make_unique<TerminationSignals>([this](int) {
        if (frame)
            frame->endBySignal();
    });
    // Station mode asks the operator's name once the window is there to ask it over.
    if (options.station || ReadStationSettings().enabled)
        frame->enterStationMode(false);
    return true;
}

int CVelkApp::ExitInstance(int exitCode)
{
    // The view writes its settings as it goes, so the frame goes before the store.
    terminationSignals.reset();
    frame.reset();
    stopEmbeddedSimulator();
    if (english) {
        QCoreApplication::removeTranslator(english.get());
        english.reset();
    }
    if (platformZh) {
        QCoreApplication::removeTranslator(platformZh.get());
        platformZh.reset();
    }
    if (ownStore) {
        setSettingsStore(nullptr);
        ownStore.reset();
    }
    return exitCode;
}

int CVelkApp::runHeadless(const QStringList &arguments)
{
    g_appDir = programDirectory(QCoreApplication::applicationFilePath());
    g_english = ChooseEnglishFlag(ReadLanguageChoice(), systemLanguage());
    setWindowlessRun(true);
    // The window's name, which places the data a run keeps (the results history) where the window
    // keeps it.
    QCoreApplication::setApplicationName(QStringLiteral("Orvalt"));
    PrintingMessageSink sink;
    ScopedMessageSink boxes(&sink);

    AppOptions options;
    QString error;
    if (IsStatisticsCommandLine(arguments)) {
        StatisticsRequest request;
        if (!ParseStatisticsCommandLine(arguments, &request, &error)) {
            std::fprintf(
                stderr, "orvalt: %s\n%s\n", error.toLocal8Bit().constData(),
                tx("Try 'orvalt --help'.", "请用“orvalt --help”查看用法。").toLocal8Bit().constData());
            return kExitUsage;
        }
        return RunStatisticsCommandLine(request);
    }
    if (!ParseCommandLine(arguments, &options, &error)) {
        std::fprintf(stderr, "orvalt: %s\n%s\n", error.toLocal8Bit().constData(),
                     tx("Try 'orvalt --help'.", "请用“orvalt --help”查看用法。").toLocal8Bit().constData());
        return kExitUsage;
    }
    if (options.batch)
        return RunBatchCommandLine(*options.batch, {options.simulate, options.com1, options.com2});
    if (options.setEngineerPassword)
        return RunSetEngineerPassword();
    if (!options.makeGolden.isEmpty())
        return RunMakeGolden(options.makeGolden);
    if (!options.auditJson.isEmpty())
        return RunAuditExport(options.auditJson);
    if (options.historyAdmin != AppOptions::HistoryAdmin::None)
        return RunHistoryAdmin(options.historyAdmin == AppOptions::HistoryAdmin::Sql);
    if (options.watch) {
        IniSettingsStore store(IniSettingsStore::defaultPath());
        const LiveSettings live = ReadLiveSettings(store);
        return RunLiveWatch(live, options.watch->isEmpty() ? DefaultWatchPattern(live) : *options.watch,
                            stdout);
    }
    std::string out;
    if (options.help) {
        out = CommandLineUsage().toStdString();
    } else if (options.version) {
        out = "orvalt " ORVALT_VERSION "\n";
    } else {
        ProductRecord product;
        auto record = std::make_unique<TestRecord>();
        QString reason;
        if (!DocumentFile::load(options.documentPath, product, *record, &reason)) {
            std::fprintf(stderr, "orvalt: %s\n",
                         tx("Cannot open the document \"%1\".\n%2", "无法打开文档“%1”。\n%2")
                             .arg(QDir::toNativeSeparators(options.documentPath), reason)
                             .toLocal8Bit()
                             .constData());
            return kExitFailure;
        }
        if (!options.exportFormat)
            return reportHeadless(options, product, *record);
        out = ExportDocument(*options.exportFormat, product, *record);
    }
    // A full disk or a closed pipe behind standard output is a failure, not a silent success.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "orvalt: %s\n",
                     tx("Cannot write to standard output: %1", "无法写入标准输出：%1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)))
                         .toLocal8Bit()
                         .constData());
        return kExitFailure;
    }
    return 0;
}

int CVelkApp::reportHeadless(const AppOptions &options, const ProductRecord &product,
                             const TestRecord &record)
{
    // The report by the stored THD method, as the window prints it, with the station's name of the
    // settings in the PDF's document information.
    IniSettingsStore store(IniSettingsStore::defaultPath());
    setSettingsStore(&store);
    struct Uninstall {
        ~Uninstall() { setSettingsStore(nullptr); }
    } uninstall;
    auto state = std::make_unique<ViewState>();
    ReadSaveSettings(*state);

    QString reason;
    if (!options.pdfPath.isEmpty()) {
        if (WriteHeadlessReportPdf(options.pdfPath, record, product, &reason))
            return 0;
        std::fprintf(stderr, "orvalt: %s\n", reason.toLocal8Bit().constData());
        return kExitFailure;
    }
    if (PrintReportOnDefaultPrinter(HeadlessReportJob(record, product), QDate::currentDate(), &reason))
        return 0;
    std::fprintf(
        stderr, "orvalt: %s\n",
        tx("Cannot print the report.\n%1", "无法打印报告。\n%1").arg(reason).toLocal8Bit().constData());
    return kExitFailure;
}

void CVelkApp::nameWindowApplication()
{
    QApplication::setApplicationName(QStringLiteral("Orvalt"));
    // Wayland matches the window to its desktop entry, orvalt.desktop, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvalt"));
    QApplication::setWindowIcon(AppIcon());
}

int CVelkApp::run(int argc, char **argv)
{
    g_toolkitMessages = qInstallMessageHandler(withoutRuntimeFolderWarning);
    {
        // --help, --export, --pdf and --print need no display, so they are settled before any
        // window system is reached; a report needs the fonts, which the offscreen platform has.
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (IsReportCommandLine(arguments)) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            return runHeadless(arguments);
        }
        // A wrong command line is said on standard error with or without a display, never in a
        // box.
        AppOptions probe;
        QString error;
        if (IsHeadlessCommandLine(arguments) || !ParseCommandLine(arguments, &probe, &error)) {
            QCoreApplication app(argc, argv);
            return runHeadless(arguments);
        }
    }
    QApplication app(argc, argv);
    nameWindowApplication();
    GuiMessageSink sink;
    ScopedMessageSink boxes(&sink);

    CVelkApp velk(QCoreApplication::applicationFilePath());
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    if (!velk.InitInstance(arguments, systemLanguage()))
        return velk.ExitInstance(1);
    return velk.ExitInstance(app.exec());
}
