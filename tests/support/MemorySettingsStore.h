#pragma once
#include "platform/SettingsStore.h"

#include <QString>
#include <map>

// A store in memory, so a test reads back what the code under test wrote and leaves the user's
// settings alone.
class MemorySettingsStore : public SettingsStore {
public:
    QString readText(const QString &section, const QString &key, const QString &def) override;
    int readInt(const QString &section, const QString &key, int def) override;
    void writeText(const QString &section, const QString &key, const QString &value) override;
    void writeInt(const QString &section, const QString &key, int value) override;
    // Raw access, keyed by the section name folded to lower case.
    std::map<QString, std::map<QString, QString>> values;
};
