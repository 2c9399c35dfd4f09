/*
 * Keeps reference measurements per product type in a JSON file and judges later records against
 * them. The file holds two objects, "references" and "checks", both keyed by the folded type name;
 * a change reads the whole file, alters the type's entries and replaces the file. A check carries
 * the uid of the reference it ran against, which lets GoldenCheckDue ignore checks of an earlier
 * reference. JudgeGolden only computes a verdict: storing it takes a separate recordCheck call.
 */
#include "trust/GoldenUnit.h"

#include "history/HistoryRow.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cmath>

namespace {

constexpr double kDefaultTolerancePercent = 2.0;
constexpr int kDefaultIntervalHours = 24;
// Far more than any number of product types needs; a larger file is not ours.
constexpr qint64 kMaxGoldenFileBytes = 16 * 1024 * 1024;

QJsonObject readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxGoldenFileBytes)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Lookups and writes must both use this key: " Pump-A " and "pump-a" share the entry "pump-a". The
// spelling given survives, trimmed, in the reference's productType.
QString key(const QString &productType)
{
    return productType.trimmed().toCaseFolded();
}

bool writeAll(const QString &path, const QJsonObject &all, QString *reason)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        *reason = QDir::toNativeSeparators(info.absolutePath());
        return false;
    }
    return ReplaceFileSafely(path, QJsonDocument(all).toJson(QJsonDocument::Indented), reason);
}

} // namespace

GoldenStore::GoldenStore(const QString &path) : filePath(path) {}

std::optional<GoldenReference> GoldenStore::reference(const QString &productType) const
{
    // A missing key or a value of another type becomes an empty object along this chain, so a type
    // without an entry ends with an empty uid and gives nullopt.
    const QJsonObject o = readAll(filePath).value("references").toObject().value(key(productType)).toObject();
    GoldenReference r;
    r.uid = o.value("uid").toString();
    if (r.uid.isEmpty())
        return std::nullopt;
    r.productType = o.value("productType").toString();
    r.madeAt = o.value("madeAt").toString();
    // One bit per section; the mask keeps the low four, so a stored 19 (binary 10011) becomes 3.
    r.sections = std::uint8_t(o.value("sections").toInt() & 0x0f);
    const QJsonObject values = o.value("values").toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Only names of the program's own quantities count; anything else in the file is dropped.
        const HistoryColumn *c = FindHistoryColumn(it.key());
        if (c && c->isScalar() && it.value().isDouble())
            r.values[QString::fromLatin1(c->name)] = it.value().toDouble();
    }
    return r;
}

std::optional<GoldenCheck> GoldenStore::lastCheck(const QString &productType) const
{
    const QJsonObject o = readAll(filePath).value("checks").toObject().value(key(productType)).toObject();
    GoldenCheck c;
    c.uid = o.value("uid").toString();
    c.at = QDateTime::fromString(o.value("at").toString(), Qt::ISODateWithMs);
    c.passed = o.value("passed").toBool();
    // An entry without a uid or with an unreadable time counts as no check at all, which
    // GoldenCheckDue treats as due when the type has a reference and the interval is above 0.
    if (c.uid.isEmpty() || !c.at.isValid())
        return std::nullopt;
    return c;
}

// Takes the record's finite scalar columns whose section bit is in `sections`; if there are none,
// nothing is written. `made` may be null and is filled only after the file was written, but
// `reason` must point to a string.
bool GoldenStore::makeGolden(const QString &productType, const TestRecord &record, std::uint8_t sections,
                             GoldenReference *made, QString *reason)
{
    GoldenReference r;
    r.productType = productType.trimmed();
    // New on each call, so making the reference again, even from the same record, leaves no
    // earlier check matching it.
    r.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.madeAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    r.sections = sections;
    QJsonObject values;
    for (const HistoryColumn &c : HistoryColumns()) {
        if (!c.isScalar() || !(c.section & sections))
            continue;
        const double v = record.*c.field;
        // JSON has no NaN or infinity, and no tolerance can be drawn round one. Such a quantity is
        // left out, and JudgeGolden then skips it.
        if (std::isfinite(v)) {
            r.values[QString::fromLatin1(c.name)] = v;
            values.insert(QLatin1String(c.name), v);
        }
    }
    if (r.values.empty()) {
        *reason = QStringLiteral("no measured values");
        return false;
    }
    QJsonObject all = readAll(filePath);
    QJsonObject references = all.value("references").toObject();
    references.insert(key(productType), QJsonObject{{"productType", r.productType},
                                                    {"uid", r.uid},
                                                    {"madeAt", r.madeAt},
                                                    {"sections", int(sections)},
                                                    {"values", values}});
    all.insert("references", references);
    // A new reference has not been checked yet.
    QJsonObject checks = all.value("checks").toObject();
    checks.remove(key(productType));
    all.insert("checks", checks);
    if (!writeAll(filePath, all, reason))
        return false;
    if (made)
        *made = r;
    return true;
}

// Replaces the type's previous check, so only the latest is kept. The uid is stored as given,
// without comparing it with the current reference.
bool GoldenStore::recordCheck(const QString &productType, const GoldenCheck &check, QString *reason)
{
    QJsonObject all = readAll(filePath);
    QJsonObject checks = all.value("checks").toObject();
    checks.insert(key(productType), QJsonObject{{"uid", check.uid},
                                                {"at", check.at.toUTC().toString(Qt::ISODateWithMs)},
                                                {"passed", check.passed}});
    all.insert("checks", checks);
    return writeAll(filePath, all, reason);
}

double GoldenTolerancePercent(SettingsStore &store, const QString &name)
{
    // Leaves `value` alone unless the text is a finite number of at least 0. Empty or unusable
    // text falls through to the next key: "abc" for the quantity and "3" for the general key give
    // 3.
    const auto parse = [](const QString &text, double *value) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < 0)
            return false;
        *value = v;
        return true;
    };
    double value = kDefaultTolerancePercent;
    if (parse(store.readText("Trust", QStringLiteral("goldenTolerance/") + name, QString()), &value))
        return value;
    if (parse(store.readText("Trust", "goldenTolerance", QString()), &value))
        return value;
    return kDefaultTolerancePercent;
}

GoldenVerdict JudgeGolden(const GoldenReference &reference, const TestRecord &record, std::uint8_t sections,
                          SettingsStore &store)
{
    QStringList failures;
    int compared = 0;
    for (const HistoryColumn &c : HistoryColumns()) {
        if (!c.isScalar() || !(c.section & sections))
            continue;
        const auto golden = reference.values.find(QString::fromLatin1(c.name));
        if (golden == reference.values.end())
            continue;
        // Counted so that a record sharing no quantity with the reference fails below instead of
        // passing with an empty list of failures.
        ++compared;
        const double value = record.*c.field;
        const double tolerance = GoldenTolerancePercent(store, QString::fromLatin1(c.name));
        // A golden value of -50 at 2 % allows 50 * 2 / 100 = 1, so -51 still passes and -51.5
        // fails. Without fabs a negative golden value would give a negative allowance, which
        // nothing could meet.
        const double allowed = std::fabs(golden->second) * tolerance / 100.0;
        // A comparison with NaN is false, so without the isfinite test a quantity that was not
        // measured would pass.
        if (!std::isfinite(value) || std::fabs(value - golden->second) > allowed)
            failures << QStringLiteral("%1 %2 (%3 ± %4 %)")
                            .arg(QLatin1String(c.english))
                            .arg(value, 0, 'g', 5)
                            .arg(golden->second, 0, 'g', 5)
                            .arg(tolerance, 0, 'g', 3);
    }
    GoldenVerdict v;
    if (compared == 0)
        failures << QStringLiteral("no quantity of the golden reference was measured");
    v.passed = failures.isEmpty();
    v.summary =
        v.passed ? QStringLiteral("GOLDEN PASS") : QStringLiteral("GOLDEN FAIL: ") + failures.join("; ");
    return v;
}

bool GoldenCheckDue(const GoldenStore &golden, SettingsStore &store, const QString &productType,
                    const QDateTime &now)
{
    const std::optional<GoldenReference> reference = golden.reference(productType);
    if (!reference)
        return false;
    const std::optional<GoldenCheck> last = golden.lastCheck(productType);
    // A failed check holds production until one passes, whatever the interval.
    if (last && last->uid == reference->uid && !last->passed)
        return true;
    const int hours = store.readInt("Trust", "goldenInterval", kDefaultIntervalHours);
    if (hours <= 0)
        return false;
    if (!last || last->uid != reference->uid)
        return true;
    // Due from the full interval on, 86400 seconds for 24 hours. A check stamped over a minute
    // ahead of `now`, as after the clock was set back, is due as well: its negative age would
    // otherwise keep it valid too long.
    return last->at.secsTo(now) >= qint64(hours) * 3600 || last->at > now.addSecs(60);
}

namespace {
GoldenStore *installedGolden = nullptr;
}

GoldenStore &goldenStore()
{
    if (installedGolden)
        return *installedGolden;
    // One shared object whose path is worked out again on each call, so a reference kept from an
    // earlier call sees the new path too.
    static GoldenStore own{QString()};
    own = GoldenStore(QFileInfo(IniSettingsStore::defaultPath()).absolutePath() +
                      QStringLiteral("/Orvalt-golden.json"));
    return own;
}

void setGoldenStore(GoldenStore *store)
{
    // Only the pointer is kept: the store stays the caller's and must outlive its use here. Null
    // brings back the file beside the settings.
    installedGolden = store;
}
