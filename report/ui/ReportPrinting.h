#pragma once
#include <QString>
#include <functional>
#include <memory>

class CommandTable;
class QPrinter;
class QWidget;
struct ViewState;

// The window's print commands: Print (the print dialog, any printer or a PDF file), Print
// Preview and Page Setup. They share one printer, so a page set-up holds for the rest of the run.
// Print and preview are enabled while the record has results.
class ReportPrinting {
public:
    struct Hooks {
        // The product record dialog, with whatever the document makes of a change.
        std::function<void()> editProductRecord;
    };

    ReportPrinting(QWidget *window, ViewState &state, Hooks hooks);
    ~ReportPrinting();

    void defineCommands(CommandTable &table);

    void OnFilePrint();
    void OnFilePrintPreview();
    void OnFilePrintSetup();

    QPrinter &printer();

private:
    QWidget *window;
    ViewState &state;
    Hooks hooks;
    std::unique_ptr<QPrinter> shared;
};
