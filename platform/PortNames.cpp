/*
 * Maps port names to device paths and lists the serial devices present. An upper-cased name is
 * looked up among the overrides, then in the stored settings, then in the built-in mapping, and
 * the first answer wins. The overrides are shared under a mutex; the settings are read outside it.
 */
#include "platform/PortNames.h"

#include "platform/SettingsStore.h"

#include <QCollator>
#include <QDir>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

struct Override {
    QString device;
    PortSource source;
};
std::mutex g_overrideMutex;
std::map<QString, Override> g_overrides;

// A bare device name ("ttyUSB0") lives in /dev, a relative path starts from the working directory.
// The result is always absolute, so opening it never goes back to the mapping (or to the
// settings, which belong to the GUI thread).
QString devicePathOf(const QString &device)
{
    if (device.startsWith('/'))
        return device;
    if (device.contains('/'))
        return QDir::current().absoluteFilePath(device);
    return QStringLiteral("/dev/") + device;
}

} // namespace

QString defaultPortDevice(const QString &name)
{
    const QString upper = name.toUpper();
    if (upper.startsWith(QLatin1String("COM"))) {
        bool ok = false;
        // COM3 gives /dev/ttyS2. COM0, COM257 and names of another form end at the /dev/ttyS0
        // below.
        const int n = upper.mid(3).toInt(&ok);
        if (ok && n >= 1 && n <= 256)
            return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    }
    return QStringLiteral("/dev/ttyS0");
}

QString portDevicePath(const QString &name)
{
    if (name.startsWith('/'))
        return name;
    const QString key = name.toUpper();
    {
        // The block releases the lock before the settings are read. A name with an override
        // returns here and never touches the settings.
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        auto it = g_overrides.find(key);
        if (it != g_overrides.end())
            return devicePathOf(it->second.device);
    }
    const QString stored = settings().readText(QStringLiteral("Ports"), key, QString()).trimmed();
    return stored.isEmpty() ? defaultPortDevice(key) : devicePathOf(stored);
}

void setPortOverride(const QString &name, const QString &device, PortSource source)
{
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    if (device.isEmpty())
        g_overrides.erase(name.toUpper());
    else
        g_overrides[name.toUpper()] = {device, source};
}

PortSource portDeviceSource(const QString &name)
{
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    const auto it = g_overrides.find(name.toUpper());
    // Settings is also the answer when nothing is stored and the built-in mapping applies.
    return it == g_overrides.end() ? PortSource::Settings : it->second.source;
}

void choosePortDevice(const QString &name, const QString &device)
{
    const QString key = name.toUpper();
    const QString chosen = device.trimmed();
    settings().writeText(QStringLiteral("Ports"), key, chosen.isEmpty() ? defaultPortDevice(key) : chosen);
    // An empty device erases the override, which would otherwise keep hiding the choice just
    // stored.
    setPortOverride(key, QString());
}

void clearPortOverrides()
{
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    g_overrides.clear();
}

QStringList availableSerialDevices()
{
    const QStringList patterns{QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*"),
                               QStringLiteral("ttyAMA*"), QStringLiteral("rfcomm*")};
    QStringList found;
    const QFileInfoList entries =
        QDir(QStringLiteral("/dev")).entryInfoList(patterns, QDir::System | QDir::Files);
    for (const QFileInfo &fi : entries)
        found << fi.absoluteFilePath();
    QCollator collator;
    // Compares digits as numbers, so ttyUSB2 comes before ttyUSB10.
    collator.setNumericMode(true);
    std::sort(found.begin(), found.end(),
              [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return found;
}
