#pragma once
#include <QString>
#include <vector>

// The settings of station mode, section "Station" of the settings file. Read whenever station mode
// starts, so an edit by hand counts from the next start on.
struct StationSettings {
    // Station mode was on when the program last ended: it starts in it again.
    bool enabled = false;
    // The tests run on every unit, as a batch run names them ("input", "io", "full", ...).
    QString tests = QStringLiteral("input");
    // Where the units' documents go, as TYPE/YYYY-MM-DD/NUMBER.vlk.
    QString folder;
    // Write each unit's report as a PDF file beside its document; print it.
    bool pdf = false;
    bool print = false;
    // How a scanned code is read: named groups `type` (optional) and `number`.
    QString scanPattern = QString::fromLatin1(kDefaultScanPattern);
    // A short sound for a unit that fails.
    bool failSound = true;
    // The station's name, which its history rows carry.
    QString name;

    static constexpr const char *kDefaultScanPattern = "^(?:(?<type>[^;]+);)?(?<number>[0-9]{1,9})$";
};

// The folder the documents go to when the settings name none: "Orvalt station" in the user's
// documents folder.
QString DefaultStationFolder();

// From the installed settings store; a missing key gives its default.
StationSettings ReadStationSettings();
// Writes every key, so the file shows what can be set.
void WriteStationSettings(const StationSettings &settings);

// The test commands (Cmd ids) of a comma-separated list of test names, in its order. False with
// the reason in the running language for an empty list or an unknown name.
bool ParseStationTests(const QString &text, std::vector<int> *commands, QString *error);
