#pragma once
#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>

class CMainFrame;
struct AppOptions;
struct ProductRecord;
struct TestRecord;
class QTranslator;
class SettingsStore;
class TerminationSignals;

// The process shell: program directory, settings store, language and resource set, the command
// line and the main frame with its first document.
class CVelkApp {
public:
    // Records the program's directory in g_appDir from the program file's path.
    explicit CVelkApp(const QString &programPath);
    ~CVelkApp();
    CVelkApp(const CVelkApp &) = delete;
    CVelkApp &operator=(const CVelkApp &) = delete;

    // Start-up with the arguments after the program name. False ends the program at once; the
    // reason has been shown. A null store opens the user's own settings file.
    bool InitInstance(const QStringList &arguments, QLocale::Language systemLanguage,
                      SettingsStore *store = nullptr);
    // Closes the frame, releases the resource set and the settings store; returns the exit code.
    int ExitInstance(int exitCode);

    CMainFrame *mainFrame() const { return frame.get(); }
    // The English resource set, null when the program runs in Chinese.
    QTranslator *englishModule() const { return english.get(); }
    // The toolkit's own Chinese texts (file dialogs, buttons, print dialog), null in English.
    QTranslator *platformChinese() const { return platformZh.get(); }

    // The directory part of a program path, ending with the separator.
    static QString programDirectory(const QString &programPath);
    // The user's language from LC_ALL, LC_MESSAGES or LANG, the first that is set.
    static QLocale::Language systemLanguage();
    // The whole run of the program.
    static int run(int argc, char **argv);
    // Names the window's application (its settings folder, its desktop entry) and gives it its icon.
    static void nameWindowApplication();
    // A run without a window (--help, --export, --pdf, --print, --batch) under an application
    // object of the core only, or of the offscreen platform for a report: the output goes to
    // standard output or the file, messages to standard error. Returns the exit status: 0, 1 when
    // the work failed, 2 for a wrong command line; a batch run's also 3 (batch/BatchRun.h).
    static int runHeadless(const QStringList &arguments);

private:
    // --pdf or --print for a document that has been read.
    static int reportHeadless(const AppOptions &options, const ProductRecord &product,
                              const TestRecord &record);

    bool loadResourceSet();

    std::unique_ptr<SettingsStore> ownStore;
    std::unique_ptr<QTranslator> english;
    std::unique_ptr<QTranslator> platformZh;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<TerminationSignals> terminationSignals;
};
