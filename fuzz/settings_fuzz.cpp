// Any bytes as the settings file, read and written the way one run of the program does.
//
// The program reads its "Save" and "INI" keys at start and writes them at the end. Whatever the
// file holds: reading gives the same values whatever the spelling of a section's case; what the
// program writes is what the next run reads (once unchanged, once with a stepped number and the
// other method); every key the program does not write keeps its value once the file is in the
// settings library's own form; and writing the same values again changes no key. A file with a key
// that has no name of its own (under "[]" or "[/Save]") is only read and written: see below.
#include "analysis/ThdMethod.h"
#include "control/Options.h"
#include "control/ViewState.h"
#include "fuzz/FuzzSupport.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "record/ProductRecord.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <climits>
#include <map>
#include <memory>

using namespace fuzzsupport;

namespace {

struct Stored {
    QString thdMethod;
    int showMAW = 0;
    QString commPort;
    ProductRecord product;
    // The port devices: read by the program, written only by its device dialog.
    QString com1, com2;

    // The values the program writes back at the end of a run.
    bool sameWritten(const Stored &o) const
    {
        return thdMethod == o.thdMethod && showMAW == o.showMAW && commPort == o.commPort &&
               product.manufacturer == o.product.manufacturer && product.type == o.product.type &&
               product.number == o.product.number && product.inspector == o.product.inspector &&
               product.temperature == o.product.temperature && product.humidity == o.product.humidity;
    }
    bool operator==(const Stored &o) const { return sameWritten(o) && com1 == o.com1 && com2 == o.com2; }
};

QString describe(const Stored &s)
{
    return QStringList{s.thdMethod,
                       QString::number(s.showMAW),
                       s.commPort,
                       s.product.manufacturer,
                       s.product.type,
                       QString::number(s.product.number),
                       s.product.inspector,
                       s.product.temperature,
                       s.product.humidity,
                       s.com1,
                       s.com2}
        .join(QStringLiteral(" | "));
}

Stored readAll()
{
    auto state = std::make_unique<ViewState>();
    state->wideBand = 1;
    ReadSaveSettings(*state);
    check(state->wideBand == 0, "wide band does not start off");
    ReadIniSettings(*state);
    Stored s;
    s.thdMethod = thdMethod;
    s.showMAW = state->showMAW;
    s.commPort = state->commPort;
    s.product = state->product;
    s.com1 = portDevicePath(QStringLiteral("COM1"));
    s.com2 = portDevicePath(QStringLiteral("COM2"));
    return s;
}

void writeAll(const Stored &s)
{
    auto state = std::make_unique<ViewState>();
    thdMethod = s.thdMethod;
    state->showMAW = s.showMAW;
    state->commPort = s.commPort;
    state->product = s.product;
    WriteSaveSettings(*state);
    WriteIniSettings(*state);
}

// Puts the bytes into the one settings file of the target. Every writing gets a modification
// time of its own, so the settings library's cache of this process never answers for the disk.
QString placeFile(const QByteArray &bytes)
{
    static qint64 serial = 0;
    const QString path = scratchDir() + QStringLiteral("Orvalt.ini");
    writeFile(path, bytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++serial),
                          QFileDevice::FileModificationTime))
        fail("cannot date the settings file", path);
    return path;
}

// Opens a copy of the bytes as the program's store and hands it to `use`.
template <class Use>
QByteArray withStore(const QByteArray &bytes, Use use)
{
    const QString path = placeFile(bytes);
    {
        IniSettingsStore store(path);
        setSettingsStore(&store);
        use(store);
        setSettingsStore(nullptr);
    }
    return readFile(path);
}

// Every key of the file with its value in a form that compares bit for bit.
std::map<QString, QByteArray> allValues(const QByteArray &bytes)
{
    std::map<QString, QByteArray> values;
    {
        QSettings ini(placeFile(bytes), QSettings::IniFormat);
        for (const QString &key : ini.allKeys()) {
            QByteArray form;
            QDataStream out(&form, QIODevice::WriteOnly);
            out << ini.value(key);
            values[key] = form;
        }
    }
    return values;
}

bool writtenByTheProgram(const QString &key)
{
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    if (slash < 0 || key.indexOf(QLatin1Char('/'), slash + 1) >= 0)
        return false;
    const QString section = key.left(slash);
    const QString name = key.mid(slash + 1);
    if (section.compare(QLatin1String("Save"), Qt::CaseInsensitive) == 0)
        return name == QLatin1String("CalHarm") || name == QLatin1String("ShowMAW");
    if (section.compare(QLatin1String("INI"), Qt::CaseInsensitive) == 0)
        return name == QLatin1String("Communication Port") || name == QLatin1String("Manufacturer") ||
               name == QLatin1String("Type") || name == QLatin1String("Number") ||
               name == QLatin1String("Operator") || name == QLatin1String("Temperature") ||
               name == QLatin1String("Humidity");
    return false;
}

void checkOthersKept(const std::map<QString, QByteArray> &before, const QByteArray &after)
{
    const std::map<QString, QByteArray> now = allValues(after);
    for (const auto &[key, value] : before) {
        if (writtenByTheProgram(key))
            continue;
        const auto it = now.find(key);
        check(it != now.end(), "writing the settings lost a key", key);
        check(it->second == value, "writing the settings changed a key", key);
    }
}

} // namespace

// The settings library allocates through frames without frame pointers, so the sanitizer sees a
// new origin stack for almost every allocation and keeps each one: over a long run they would
// fill the memory. Two frames of an allocation's origin do here; a bad access keeps its whole stack.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=2";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    initialize(argc, argv);
    clearPortOverrides();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    // A key with an empty part ("[]", "[/Save]" or a leading backslash in the file) has no name
    // anyone could ask for, and the settings library merges it with another key when it writes
    // the file ("/Save/CalHarm" becomes "Save/CalHarm"). A file with one is only read and written.
    bool plain = true;
    for (const auto &entry : allValues(file))
        plain = plain && !entry.first.split(QLatin1Char('/')).contains(QString());

    // One run that changes nothing.
    Stored first;
    const QByteArray afterFirst = withStore(file, [&](IniSettingsStore &store) {
        first = readAll();
        const QString keys[][2] = {{"Save", "CalHarm"}, {"INI", "Type"}, {"INI", "Number"}};
        for (const auto &k : keys) {
            const QString asWritten = store.readText(k[0], k[1], QStringLiteral("\x01"));
            check(store.readText(k[0].toLower(), k[1], QStringLiteral("\x01")) == asWritten &&
                      store.readText(k[0].toUpper(), k[1], QStringLiteral("\x01")) == asWritten,
                  "the case of a section name changes what is read", k[0] + '/' + k[1]);
        }
        writeAll(first);
    });
    // The first writing puts the file into the form the settings library writes: a hand-made
    // file may hold values that it spells otherwise (a NUL in a list, say). From then on every
    // key the program does not write stays as it is.
    const std::map<QString, QByteArray> others = allValues(afterFirst);

    // The next run reads the same and changes the method and the number, as Ctrl+A would.
    Stored second = first;
    second.thdMethod =
        first.thdMethod == QLatin1String("IEC") ? QStringLiteral("CSA") : QStringLiteral("IEC");
    second.product.number = first.product.number == INT_MAX ? 1 : first.product.number + 1;
    second.showMAW = first.showMAW == 0 ? 1 : 0;
    const QByteArray afterSecond = withStore(afterFirst, [&](IniSettingsStore &) {
        const Stored again = readAll();
        check(!plain || again.sameWritten(first), "the settings read back differently",
              describe(first) + " / " + describe(again));
        second.com1 = again.com1;
        second.com2 = again.com2;
        writeAll(second);
    });
    if (plain)
        checkOthersKept(others, afterSecond);

    // The run after that sees the changes; writing them once more changes nothing.
    const QByteArray afterThird = withStore(afterSecond, [&](IniSettingsStore &) {
        const Stored again = readAll();
        check(!plain || again == second, "changed settings read back differently",
              describe(second) + " / " + describe(again));
        writeAll(second);
    });
    check(!plain || allValues(afterThird) == allValues(afterSecond),
          "writing the same settings again changed a key");
    return 0;
}
