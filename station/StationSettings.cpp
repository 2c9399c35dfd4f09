/*
 * Moves the station's settings between a plain structure and one section of the settings store,
 * and turns the list of tests into commands. Reading fills the gaps with defaults; writing stores
 * the structure as it stands. The keys are spelled out in both directions and must agree, or a
 * saved value would not be found again.
 */
#include "station/StationSettings.h"

#include "batch/BatchRun.h"
#include "platform/Language.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QStandardPaths>

namespace {

const QString kSection = QStringLiteral("Station");

// Flags are stored as numbers: any value but 0 reads as true.
bool readFlag(const char *key, bool def)
{
    return settings().readInt(kSection, QLatin1String(key), def ? 1 : 0) != 0;
}

} // namespace

QString DefaultStationFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents folder the home folder is used, so that the result does not become a
    // relative path.
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("Orvalt station"));
}

StationSettings ReadStationSettings()
{
    StationSettings s;
    SettingsStore &store = settings();
    s.enabled = readFlag("enabled", false);
    // The structure's own initial value serves as the default, so it is stated in one place.
    s.tests = store.readText(kSection, QStringLiteral("tests"), s.tests);
    s.folder = store.readText(kSection, QStringLiteral("folder"), QString());
    // A folder that is missing, empty or only spaces counts as not set. Writing these settings
    // back stores the default as an explicit path.
    if (s.folder.trimmed().isEmpty())
        s.folder = DefaultStationFolder();
    s.pdf = readFlag("pdf", false);
    s.print = readFlag("print", false);
    s.scanPattern = store.readText(kSection, QStringLiteral("scanPattern"), s.scanPattern);
    s.failSound = readFlag("failSound", true);
    s.name = store.readText(kSection, QStringLiteral("name"), QString());
    return s;
}

void WriteStationSettings(const StationSettings &s)
{
    SettingsStore &store = settings();
    store.writeInt(kSection, QStringLiteral("enabled"), s.enabled ? 1 : 0);
    store.writeText(kSection, QStringLiteral("tests"), s.tests);
    store.writeText(kSection, QStringLiteral("folder"), s.folder);
    store.writeInt(kSection, QStringLiteral("pdf"), s.pdf ? 1 : 0);
    store.writeInt(kSection, QStringLiteral("print"), s.print ? 1 : 0);
    store.writeText(kSection, QStringLiteral("scanPattern"), s.scanPattern);
    store.writeInt(kSection, QStringLiteral("failSound"), s.failSound ? 1 : 0);
    store.writeText(kSection, QStringLiteral("name"), s.name);
}

bool ParseStationTests(const QString &text, std::vector<int> *commands, QString *error)
{
    // The names a batch run gives its tests, so a line's scripts and its stations say the same.
    QString reason;
    // The reason goes to a local first, because the message wraps it in a sentence that names the
    // station's settings.
    if (ParseBatchTests(text, commands, &reason))
        return true;
    *error = tx("The station's tests in the settings: %1", "设置中工位的测试：%1").arg(reason);
    return false;
}
