#pragma once
#include <QString>
#include <functional>
#include <memory>

class CommandTable;
class QPrinter;
class QWidget;
struct ViewState;

// The window's print commands: Print (the print dialog, any printer or a PDF file), Print
// Preview, Page Setup and Export PDF. They share one printer, so a page set-up's paper holds for
// the rest of the run, for the PDF files too. Print, preview and export are enabled while the
// record has results.
class ReportPrinting {
public:
    struct Hooks {
        // The product record dialog, with whatever the document makes of a change.
        std::function<void()> editProductRecord;
        // Where Export PDF writes; empty when the operator cancelled.
        std::function<QString()> askPdfPath;
        // Whether the results came from the simulated mainframe (the report then says so).
        std::function<bool()> resultsSimulated;
    };

    ReportPrinting(QWidget *window, ViewState &state, Hooks hooks);
    ~ReportPrinting();

    void defineCommands(CommandTable &table);

    void OnFilePrint();
    void OnFilePrintPreview();
    void OnFilePrintSetup();
    void OnFileExportPdf();

    QPrinter &printer();

private:
    QWidget *window;
    ViewState &state;
    Hooks hooks;
    std::unique_ptr<QPrinter> shared;
};
