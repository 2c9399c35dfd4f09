#pragma once
#include <QString>
#include <functional>

class CommandTable;
struct TestRecord;
struct ViewState;

// The view's two display options live in its state (wideBand, showMAW); thdMethod is
// process-wide, in the analysis.

// Recomputes the record's Vthd and Athd from its stored spectra by the method.
void RecomputeThd(TestRecord &record, bool iec);

// What the option commands do to the window around them.
struct OptionsHost {
    // Shows the text in the status bar's first pane and repaints the status bar at once.
    std::function<void(const QString &)> setStatusText;
    // Redraws the whole view.
    std::function<void()> invalidate;
};

// Both toggle between 0 and 1 and redraw the view.
void OnToggleOption(int &option, const OptionsHost &host);
void OnIecMethod(ViewState &state, const OptionsHost &host);
void OnCsaMethod(ViewState &state, const OptionsHost &host);

// Wide band, harmonic current per watt, IEC and CSA with their check marks; none has an enable rule.
void DefineOptionCommands(CommandTable &table, ViewState &state, const OptionsHost &host);

// The stored settings. "Save" (the method and showMAW; wideBand starts at 0) is read when the view
// is constructed and written when it is destroyed; "INI" (the port and the product record) is read
// when its window has its controls and written when the window goes.
void ReadSaveSettings(ViewState &state);
void WriteSaveSettings(const ViewState &state);
void ReadIniSettings(ViewState &state);
void WriteIniSettings(const ViewState &state);

// What the stored settings hold of the view's state.
struct StoredSettings {
    QString thdMethod;
    int showMAW = 0;
    QString commPort;
    QString manufacturer;
    QString type;
    int number = 0;
    QString inspector;
    QString temperature;
    QString humidity;
    bool operator==(const StoredSettings &) const = default;
};
StoredSettings StoredSettingsOf(const ViewState &state);
// The window also writes the settings as soon as one of them changes (Ctrl+A, the product record
// dialog, an opened document, an option), into the store's file at once, so that a run ended by a
// crash, a logout or a kill keeps them: `written` is what was last written, and becomes the state.
// True when something was written.
bool WriteChangedSettings(const ViewState &state, StoredSettings &written);
