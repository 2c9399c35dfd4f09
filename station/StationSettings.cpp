#include "station/StationSettings.h"

#include "control/CommandIds.h"
#include "platform/Language.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

namespace {

const QString kSection = QStringLiteral("Station");

// The names a batch run gives its tests, so a line's scripts and its stations say the same.
struct StationTestName {
    const char *name;
    int command;
};
const StationTestName kTestNames[] = {
    {"input", Cmd::TestInput},    {"output", Cmd::TestOutput},
    {"start", Cmd::TestStart},    {"input-start", Cmd::TestInputStart},
    {"io", Cmd::TestInputOutput}, {"full", Cmd::TestFull},
};

bool readFlag(const char *key, bool def)
{
    return settings().readInt(kSection, QLatin1String(key), def ? 1 : 0) != 0;
}

} // namespace

QString DefaultStationFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("Orvalt station"));
}

StationSettings ReadStationSettings()
{
    StationSettings s;
    SettingsStore &store = settings();
    s.enabled = readFlag("enabled", false);
    s.tests = store.readText(kSection, QStringLiteral("tests"), s.tests);
    s.folder = store.readText(kSection, QStringLiteral("folder"), QString());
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
    QStringList known;
    for (const StationTestName &t : kTestNames)
        known << QLatin1String(t.name);
    std::vector<int> parsed;
    for (const QString &item : text.split(',')) {
        const QString name = item.trimmed();
        const StationTestName *found = nullptr;
        for (const StationTestName &t : kTestNames) {
            if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
                found = &t;
        }
        if (!found) {
            *error = tx("The station's tests \"%1\" are not a list of %2.", "工位的测试“%1”不是 %2 的列表。")
                         .arg(text, known.join(tx(", ", "、")));
            return false;
        }
        parsed.push_back(found->command);
    }
    *commands = std::move(parsed);
    return true;
}
