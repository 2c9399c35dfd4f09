/*
 * Keeps settings as text in nested maps; the integer calls convert to and from that text. Section
 * names are folded to lower case on each access, while keys must match exactly.
 */
#include "tests/support/MemorySettingsStore.h"

QString MemorySettingsStore::readText(const QString &section, const QString &key, const QString &def)
{
    // find leaves the maps unchanged, where [] would add an empty entry on a mere read.
    auto s = values.find(section.toLower());
    if (s == values.end())
        return def;
    auto k = s->second.find(key);
    return k == s->second.end() ? def : k->second;
}

int MemorySettingsStore::readInt(const QString &section, const QString &key, int def)
{
    int value = 0;
    const QString text = readText(section, key, QString());
    return parseStoredInt(text, &value) ? value : def;
}

void MemorySettingsStore::writeText(const QString &section, const QString &key, const QString &value)
{
    values[section.toLower()][key] = value;
}

void MemorySettingsStore::writeInt(const QString &section, const QString &key, int value)
{
    values[section.toLower()][key] = QString::number(value);
}
