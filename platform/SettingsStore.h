#pragma once
#include <QString>
#include <memory>

// The per-user store of sections and keys. Section names are compared without regard to case;
// a missing key, or one whose value is not of the kind asked for, gives the caller's default.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString readText(const QString &section, const QString &key, const QString &def) = 0;
    virtual int readInt(const QString &section, const QString &key, int def) = 0;
    virtual void writeText(const QString &section, const QString &key, const QString &value) = 0;
    virtual void writeInt(const QString &section, const QString &key, int value) = 0;
    // Puts what was written into the store's file now, so that a run ended by a crash keeps it.
    virtual void sync() {}
};

// Parses a stored integer the way the store reads it: optional sign and decimal digits, nothing else,
// within the range of int. Anything else is not an integer.
bool parseStoredInt(const QString &text, int *value);

// An INI file: by default the user's own under the company and application names.
class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(const QString &filePath);
    ~IniSettingsStore() override;
    // ~/.config/Local AppWizard-Generated Applications/Orvalt.ini, or where XDG_CONFIG_HOME points.
    static QString defaultPath();
    QString filePath() const;

    QString readText(const QString &section, const QString &key, const QString &def) override;
    int readInt(const QString &section, const QString &key, int def) override;
    void writeText(const QString &section, const QString &key, const QString &value) override;
    void writeInt(const QString &section, const QString &key, int value) override;
    void sync() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The store the program uses; the application installs it at start-up. Without one nothing is
// stored: every read gives the caller's default.
SettingsStore &settings();
void setSettingsStore(SettingsStore *store);
