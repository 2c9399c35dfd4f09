#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

bool parseStoredInt(const QString &text, int *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < INT_MIN || v > INT_MAX)
        return false;
    *value = int(v);
    return true;
}

namespace {
// A "\x" escape in an INI file can stand for any 16-bit unit, so a file edited by hand may hold
// half of a surrogate pair: no file encoding can write that back, and it would change at the end
// of every run. It reads as the replacement character instead.
QString validText(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}
} // namespace

struct IniSettingsStore::Impl {
    explicit Impl(const QString &path) : ini(path, QSettings::IniFormat) {}
    QSettings ini;

    // The stored spelling of a section whose name matches without regard to case.
    QString group(const QString &section)
    {
        ini.beginGroup(QString());
        const QStringList groups = ini.childGroups();
        ini.endGroup();
        for (const QString &g : groups)
            if (g.compare(section, Qt::CaseInsensitive) == 0)
                return g;
        return section;
    }
    QString keyPath(const QString &section, const QString &key) { return group(section) + '/' + key; }
};

IniSettingsStore::IniSettingsStore(const QString &filePath) : d(std::make_unique<Impl>(filePath)) {}

IniSettingsStore::~IniSettingsStore()
{
    d->ini.sync();
}

QString IniSettingsStore::defaultPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + "/.config";
    return base + "/Local AppWizard-Generated Applications/Orvalt.ini";
}

QString IniSettingsStore::filePath() const
{
    return d->ini.fileName();
}

QString IniSettingsStore::readText(const QString &section, const QString &key, const QString &def)
{
    const QVariant v = d->ini.value(d->keyPath(section, key));
    if (!v.isValid())
        return def;
    // A list (a value with commas written by hand) reads back as the text it was.
    if (v.typeId() == QMetaType::QStringList)
        return validText(v.toStringList().join(", "));
    return validText(v.toString());
}

int IniSettingsStore::readInt(const QString &section, const QString &key, int def)
{
    const QVariant v = d->ini.value(d->keyPath(section, key));
    if (!v.isValid() || v.typeId() == QMetaType::QStringList)
        return def;
    int value = 0;
    return parseStoredInt(v.toString(), &value) ? value : def;
}

void IniSettingsStore::writeText(const QString &section, const QString &key, const QString &value)
{
    d->ini.setValue(d->keyPath(section, key), value);
}

void IniSettingsStore::writeInt(const QString &section, const QString &key, int value)
{
    d->ini.setValue(d->keyPath(section, key), QString::number(value));
}

void IniSettingsStore::sync()
{
    d->ini.sync();
}

namespace {
class NoSettingsStore : public SettingsStore {
public:
    QString readText(const QString &, const QString &, const QString &def) override { return def; }
    int readInt(const QString &, const QString &, int def) override { return def; }
    void writeText(const QString &, const QString &, const QString &) override {}
    void writeInt(const QString &, const QString &, int) override {}
};

NoSettingsStore g_noStore;
SettingsStore *g_store = &g_noStore;
} // namespace

SettingsStore &settings()
{
    return *g_store;
}

void setSettingsStore(SettingsStore *store)
{
    g_store = store ? store : &g_noStore;
}
