/*
 * Resolves the bench's name from settings or host, caching nothing between calls.
 */
#include "platform/StationName.h"

#include "platform/SettingsStore.h"

#include <QSysInfo>

QString StationName(SettingsStore &store)
{
    const QString name =
        store.readText(QStringLiteral("Station"), QStringLiteral("name"), QString()).trimmed();
    // A name of only spaces was trimmed to empty, so it counts as unset.
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}
