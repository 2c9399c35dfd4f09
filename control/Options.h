#pragma once
#include <QString>
#include <functional>

class CommandTable;
struct ProductRecord;
struct TestRecord;

// The view's two display options are plain ints (0 or 1): wideBand counts the high-frequency
// input current and is not stored; showMAW shows harmonic current per watt and is stored.
// thdMethod is process-wide, in the analysis.

// Recomputes the record's Vthd and Athd from its stored spectra by the method.
void RecomputeThd(TestRecord &record, bool iec);

// What the option commands do to the window around them.
struct OptionsHost {
    std::function<TestRecord &()> record;
    // Shows the text in the status bar's first pane and repaints the status bar at once.
    std::function<void(const QString &)> setStatusText;
    // Redraws the whole view.
    std::function<void()> invalidate;
};

// Both toggle between 0 and 1 and redraw the view.
void OnToggleOption(int &option, const OptionsHost &host);
void OnIecMethod(const OptionsHost &host);
void OnCsaMethod(const OptionsHost &host);

// Wide band, harmonic current per watt, IEC and CSA with their check marks; none has an enable rule.
void DefineOptionCommands(CommandTable &table, int &wideBand, int &showMAW, const OptionsHost &host);

// The stored settings. "Save" is read when the view is constructed and written when it is
// destroyed; "INI" is read when its window has its controls and written when the window goes.
void ReadSaveSettings(int &showMAW, int &wideBand);
void WriteSaveSettings(int showMAW);
void ReadIniSettings(QString &commPort, ProductRecord &product);
void WriteIniSettings(const QString &commPort, const ProductRecord &product);
