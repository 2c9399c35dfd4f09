/*
 * Defines the table of history columns, makes a history row from a test's record, and turns queue
 * entries into JSON and back. The table drives the rest: columns() ties its Real columns to
 * members of TestRecord, MakeHistoryRow copies the members that belong to the test's section, and
 * HistoryEntryFromJson keeps only values whose names the table knows. Kinds and verdicts are
 * stored as fixed English texts, which HistoryKindText and HistoryVerdictText translate for
 * display.
 */
#include "history/HistoryRow.h"

#include "platform/Language.h"
#include "platform/PortNames.h"
#include "record/ProductRecord.h"
#include "record/RecordFields.h"

#include "Version.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

using T = HistoryColumnType;

// The scalars picked for each kind are the ones its result page leads with: for the input test
// the mains-side rms and peak values, power, frequency and distortion; for the output test the lamp
// and lead currents, the lamp voltage, output power, oscillation frequency and crest factors; for
// the start tests every channel's peak and when it came.
// A Real column with a header of a record field's name is that scalar of the record (its name in
// lower case): its section and place come from the record's vocabulary (record/RecordFields.h).
// clang-format off
const HistoryColumn kColumnRows[] = {
    {"recorded_at", T::Timestamp, "Time", "时间"},
    {"kind", T::Text, "Test", "测试"},
    {"verdict", T::Text, "Verdict", "判定"},
    {"passed", T::Boolean, "Passed", "合格"},
    {"product_type", T::Text, "Type", "产品型号"},
    {"product_number", T::Integer, "Number", "产品编号"},
    {"serial", T::Text, "Serial", "序列号"},
    {"manufacturer", T::Text, "Manufacturer", "制造厂商"},
    {"inspector", T::Text, "Operator", "检定员"},
    {"station", T::Text, "Station", "工位"},
    {"port", T::Text, "Port", "通信口"},
    {"device", T::Text, "Device", "设备"},
    {"bench", T::Text, "Computer", "计算机"},
    {"document_path", T::Text, "Document", "文档"},
    {"vrms", T::Real, "Vrms", "Vrms"},
    {"arms", T::Real, "Arms", "Arms"},
    {"vp", T::Real, "Vp", "Vp"},
    {"ap", T::Real, "Ap", "Ap"},
    {"power", T::Real, "Power", "Power"},
    {"freq", T::Real, "Freq", "Freq"},
    {"vthd", T::Real, "Vthd", "Vthd"},
    {"athd", T::Real, "Athd", "Athd"},
    {"armshf", T::Real, "Armshf", "Armshf"},
    {"pf", T::Real, "PF", "PF"},
    {"vlrms", T::Real, "Vlrms", "Vlrms"},
    {"alrms", T::Real, "Alrms", "Alrms"},
    {"afrms", T::Real, "Afrms", "Afrms"},
    {"akrms", T::Real, "Akrms", "Akrms"},
    {"vlp", T::Real, "Vlp", "Vlp"},
    {"alp", T::Real, "Alp", "Alp"},
    {"pout", T::Real, "Pout", "Pout"},
    {"oscfreq", T::Real, "oscFreq", "oscFreq"},
    {"vlcfhf", T::Real, "Vlcfhf", "Vlcfhf"},
    {"alcfhf", T::Real, "Alcfhf", "Alcfhf"},
    {"startvlpeak", T::Real, "startVlPeak", "startVlPeak"},
    {"startafpeak", T::Real, "startAfPeak", "startAfPeak"},
    {"startalpeak", T::Real, "startAlPeak", "startAlPeak"},
    {"startakpeak", T::Real, "startAkPeak", "startAkPeak"},
    {"startvlpeaktime", T::Real, "startVlPeakTime", "startVlPeakTime"},
    {"startafpeaktime", T::Real, "startAfPeakTime", "startAfPeakTime"},
    {"startalpeaktime", T::Real, "startAlPeakTime", "startAlPeakTime"},
    {"startakpeaktime", T::Real, "startAkPeakTime", "startAkPeakTime"},
    {"instartvp", T::Real, "inStartVp", "inStartVp"},
    {"instartap", T::Real, "inStartAp", "inStartAp"},
    {"instartvptime", T::Real, "inStartVpTime", "inStartVpTime"},
    {"instartaptime", T::Real, "inStartApTime", "inStartApTime"},
    {"simulated", T::Integer, "Simulated", "模拟"},
    {"limits_profile", T::Text, "Limits", "限值"},
    {"limits_sha256", T::Text, "Limits file", "限值文件"},
    {"program_version", T::Text, "Program", "程序版本"},
    {"calibration", T::Text, "Calibration", "校准文件"},
    {"calibration_in_date", T::Boolean, "Calibration in date", "校准在有效期内"},
    {"golden_uid", T::Text, "Golden check", "标准样品校验"},
    {"uid", T::Uuid, "Result ID", "结果标识"},
};
// clang-format on

struct KindName {
    SectionFlags section;
    const char *name;
    const char *english;
    const char *chinese;
};
// The names go into stored rows as their kind, so changing one would leave rows already written
// with a kind that HistoryKindText no longer finds.
const KindName kKinds[] = {
    {SectionInput, "input", "Input", "输入特性"},
    {SectionOutput, "output", "Output", "输出特性"},
    {SectionStart, "start", "Start", "启动特性"},
    {SectionInputStart, "input-start", "Input start", "输入启动特性"},
};

// PostgreSQL refuses a text with a NUL in it, and a row it refuses would wait in the queue for ever.
QString storable(const QString &text)
{
    QString t = text;
    t.remove(QChar(0));
    return t;
}

// A missing key or a value that is not a string gives an empty text, so an entry without a newer
// field still reads. JSON can carry a NUL as an escape, hence storable() here as well.
QString text(const QJsonObject &o, const char *key)
{
    return storable(o.value(QLatin1String(key)).toString());
}

} // namespace

namespace {

// The rows with their scalars placed in the record.
const std::vector<HistoryColumn> &columns()
{
    // Built once, on the first call, even when several threads arrive together, and not changed
    // afterwards, so pointers and spans into it stay valid while the program runs.
    static const std::vector<HistoryColumn> all = [] {
        std::vector<HistoryColumn> c(std::begin(kColumnRows), std::end(kColumnRows));
        for (HistoryColumn &column : c) {
            if (column.type != T::Real)
                continue;
            // The lookup goes by the header, which keeps the record field's own spelling: the
            // column oscfreq is looked up as oscFreq. A name that is not found leaves the field
            // null.
            const RecordFieldOf of = FindRecordField(column.english ? column.english : column.name);
            column.section = of.section;
            column.field = of.field ? of.field->scalar : nullptr;
        }
        return c;
    }();
    return all;
}

} // namespace

// Compares whole values, not bits: anything but exactly one of the four sections gives a null
// string.
QString HistoryKindName(SectionFlags section)
{
    for (const KindName &k : kKinds)
        if (k.section == section)
            return QString::fromLatin1(k.name);
    return QString();
}

QString HistoryKindText(const QString &name)
{
    for (const KindName &k : kKinds)
        if (name == QLatin1String(k.name))
            return tx(k.english, k.chinese);
    return name;
}

// Translates the fixed parts of a stored verdict and leaves the items or reason after them alone.
// In Chinese, "FAIL: Vrms; Power" becomes "不合格：Vrms；Power". A text in none of the three known
// forms is returned as it is.
QString HistoryVerdictText(const QString &stored)
{
    if (stored == QLatin1String("PASS"))
        return tx("PASS", "合格");
    const QLatin1String notJudged("NOT JUDGED: ");
    if (stored.startsWith(notJudged))
        return tx("NOT JUDGED: ", "未判定：") + stored.mid(notJudged.size());
    const QLatin1String fail("FAIL: ");
    if (!stored.startsWith(fail))
        return stored;
    QString items = stored.mid(fail.size());
    if (!g_english)
        items.replace(QStringLiteral("; "), QStringLiteral("；"));
    return tx("FAIL: ", "不合格：") + items;
}

QString HistoryColumn::header() const
{
    return english ? tx(english, chinese) : QString::fromLatin1(name);
}

std::span<const HistoryColumn> HistoryColumns()
{
    return columns();
}

// Ignoring case lets "Vrms", as older queue entries spell it, find the column vrms. The pointer
// leads into the shared table, so the caller must not delete it.
const HistoryColumn *FindHistoryColumn(const QString &name)
{
    for (const HistoryColumn &c : columns())
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The index is also the place of the column's value in a fetched row: HistoryReader subscripts a
// row with the index of "uid". An unknown name gives -1, which is no valid subscript.
int HistoryColumnIndex(const char *name)
{
    for (std::size_t i = 0; i < columns().size(); ++i)
        if (QLatin1String(columns()[i].name).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Fills in what the record, product and port tell. The verdict, passed flag, limits, golden check,
// calibration date check and document path are not set here and keep their defaults.
HistoryRow MakeHistoryRow(SectionFlags section, const TestRecord &record, const ProductRecord &product,
                          const QString &port, const QString &calibration, const QDateTime &completedAt)
{
    HistoryRow row;
    // The uid is made once and travels with the row through the queue, so that writing the row a
    // second time finds it already there.
    row.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Kept in UTC with milliseconds: 14:30 in a UTC+8 zone is recorded as 06:30 with a trailing Z.
    // An invalid completion time is replaced by the present moment.
    row.recordedAt = (completedAt.isValid() ? completedAt.toUTC() : QDateTime::currentDateTimeUtc())
                         .toString(Qt::ISODateWithMs);
    row.kind = HistoryKindName(section);
    row.productType = storable(product.type);
    row.productNumber = product.number;
    row.manufacturer = storable(product.manufacturer);
    row.inspector = storable(product.inspector);
    row.port = storable(port);
    row.device = storable(portDevicePath(port));
    row.simulated = portDeviceSource(port) == PortSource::Simulator;
    row.bench = storable(QSysInfo::machineHostName());
    row.calibration = calibration;
    row.station = row.bench;
    row.programVersion = QStringLiteral(ORVALT_VERSION);
    // Scalars of other tests are left out of the list rather than stored as zeros. c.field is a
    // pointer to a member and may be null, so isScalar() has to be tested before the dereference.
    for (const HistoryColumn &c : columns())
        if (c.isScalar() && c.section == section)
            row.values.push_back({QString::fromLatin1(c.name), ShortestDouble(record.*c.field)});
    if (section == SectionInput) {
        // Power factor is real over apparent power: 220 V and 0.5 A make 110 VA, and 99 W over
        // that gives 0.9. When the apparent power is zero, or either power is not finite, pf keeps
        // its default.
        const float apparent = record.Vrms * record.Arms;
        if (apparent != 0 && std::isfinite(apparent) && std::isfinite(record.Power))
            row.pf = ShortestDouble(record.Power / apparent);
    }
    return row;
}

// Goes through the shortest decimal that identifies the float: widening 0.1f directly gives
// 0.10000000149011612, but to_chars writes 0.1 and from_chars reads that as the double 0.1.
// Infinities and NaN are only widened.
double ShortestDouble(float value)
{
    if (!std::isfinite(value))
        return double(value);
    // A sign, nine digits, a point and an exponent come to 15 characters at most, so a float's
    // shortest form fits.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double shortest = double(value);
    std::from_chars(text, written.ptr, shortest);
    return shortest;
}

// One SHA-256 in hex over three files in a fixed order, so the same contents give the same text.
// The folder is joined to the names as it stands and has to end in a separator.
QString CalibrationChecksum(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char *name : {"dat1.dat", "dat2.dat", "dat3.dat"}) {
        // The NUL after the name, and the size before the contents, mark where each part ends, so
        // bytes moved from one file to the next change the hash. An empty file adds "0" and a NUL,
        // a missing one "missing" and a NUL, which keeps the two apart.
        hash.addData(QByteArray(name) + '\0');
        QFile file(folder + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly)) {
            hash.addData(QByteArrayView("missing\0", 8));
            continue;
        }
        // A calibration file is a few hundred bytes; anything past a megabyte is not one.
        const QByteArray bytes = file.read(1 << 20);
        hash.addData(QByteArray::number(bytes.size()) + '\0');
        hash.addData(bytes);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Writes the members that belong to the entry's type, with the type under "entry", which
// HistoryEntryFromJson reads first. A key changed here has to change there too, and lines already
// queued would still carry the old one.
QJsonObject HistoryEntryToJson(const HistoryEntry &entry)
{
    QJsonObject o;
    if (entry.type == HistoryEntry::Type::Audit) {
        const AuditEvent &a = entry.audit;
        o.insert("entry", "audit");
        o.insert("uid", a.uid);
        o.insert("recorded_at", a.recordedAt);
        o.insert("station", a.station);
        o.insert("role", a.role);
        o.insert("who", a.who);
        o.insert("what", a.what);
        o.insert("old_sha256", a.oldSha256);
        o.insert("new_sha256", a.newSha256);
        o.insert("description", a.description);
        return o;
    }
    if (entry.type == HistoryEntry::Type::DocumentPath) {
        o.insert("entry", "document_path");
        o.insert("path", entry.path);
        o.insert("uids", QJsonArray::fromStringList(entry.uids));
        return o;
    }
    const HistoryRow &r = entry.row;
    o.insert("entry", "row");
    o.insert("uid", r.uid);
    o.insert("recorded_at", r.recordedAt);
    o.insert("kind", r.kind);
    o.insert("product_type", r.productType);
    o.insert("product_number", r.productNumber);
    o.insert("manufacturer", r.manufacturer);
    o.insert("inspector", r.inspector);
    o.insert("port", r.port);
    o.insert("device", r.device);
    o.insert("bench", r.bench);
    o.insert("calibration", r.calibration);
    o.insert("document_path", r.documentPath);
    o.insert("verdict", r.verdict);
    o.insert("simulated", r.simulated);
    // Null stands for "not known", apart from false: the reader accepts only a boolean, so an
    // unset value comes back unset.
    o.insert("calibration_in_date", r.calibrationInDate ? QJsonValue(*r.calibrationInDate) : QJsonValue());
    o.insert("golden_uid", r.goldenUid);
    o.insert("passed", r.passed ? QJsonValue(*r.passed) : QJsonValue());
    o.insert("limits_profile", r.limitsProfile);
    o.insert("limits_sha256", r.limitsSha256);
    o.insert("program_version", r.programVersion);
    o.insert("station", r.station);
    // JSON has no NaN or infinity; null takes their place and is read back as NaN.
    o.insert("pf", std::isfinite(r.pf) ? QJsonValue(r.pf) : QJsonValue());
    QJsonObject values;
    for (const HistoryValue &v : r.values)
        values.insert(v.name, std::isfinite(v.value) ? QJsonValue(v.value) : QJsonValue());
    o.insert("values", values);
    return o;
}

// False sends the line to the queue's unreadable ones. An audit entry is filled in before it is
// checked, so `entry` is to be used only when the result is true.
bool HistoryEntryFromJson(const QJsonObject &o, HistoryEntry *entry)
{
    const QString type = o.value("entry").toString();
    if (type == QLatin1String("audit")) {
        entry->type = HistoryEntry::Type::Audit;
        AuditEvent &a = entry->audit;
        a.uid = text(o, "uid");
        a.recordedAt = text(o, "recorded_at");
        a.station = text(o, "station");
        a.role = text(o, "role");
        a.who = text(o, "who");
        a.what = text(o, "what");
        a.oldSha256 = text(o, "old_sha256");
        a.newSha256 = text(o, "new_sha256");
        a.description = text(o, "description");
        return !a.uid.isEmpty() && !a.recordedAt.isEmpty() && !a.what.isEmpty();
    }
    if (type == QLatin1String("document_path")) {
        entry->type = HistoryEntry::Type::DocumentPath;
        entry->path = text(o, "path");
        entry->uids.clear();
        for (const QJsonValue &v : o.value("uids").toArray())
            entry->uids.push_back(storable(v.toString()));
        return true;
    }
    if (type != QLatin1String("row"))
        return false;
    HistoryRow r;
    r.uid = text(o, "uid");
    // Without a uid, a row already written could not be told from a new one.
    if (r.uid.isEmpty())
        return false;
    r.recordedAt = text(o, "recorded_at");
    r.kind = text(o, "kind");
    r.productType = text(o, "product_type");
    r.productNumber = o.value("product_number").toInt();
    r.manufacturer = text(o, "manufacturer");
    r.inspector = text(o, "inspector");
    r.port = text(o, "port");
    r.device = text(o, "device");
    r.bench = text(o, "bench");
    r.calibration = text(o, "calibration");
    r.documentPath = text(o, "document_path");
    r.verdict = text(o, "verdict");
    r.simulated = o.value("simulated").toBool();
    if (o.value("calibration_in_date").isBool())
        r.calibrationInDate = o.value("calibration_in_date").toBool();
    r.goldenUid = text(o, "golden_uid");
    if (o.value("passed").isBool())
        r.passed = o.value("passed").toBool();
    r.limitsProfile = text(o, "limits_profile");
    r.limitsSha256 = text(o, "limits_sha256");
    r.programVersion = text(o, "program_version");
    // A row queued by an older program names its station by its computer.
    r.station = o.contains("station") ? text(o, "station") : r.bench;
    r.pf = o.value("pf").isDouble() ? o.value("pf").toDouble() : NAN;
    const QJsonObject values = o.value("values").toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Names the table does not know are dropped. If "Vrms" and "vrms" both occur, both lead to
        // the column vrms and the first one met is kept, so no column comes twice.
        const HistoryColumn *c = FindHistoryColumn(it.key());
        // Older programs queued the values under the record field names ("Vrms").
        if (c && c->isScalar() && std::none_of(r.values.begin(), r.values.end(), [c](const HistoryValue &v) {
                return v.name == QLatin1String(c->name);
            }))
            r.values.push_back(
                {QString::fromLatin1(c->name), it.value().isDouble() ? it.value().toDouble() : NAN});
    }
    entry->type = HistoryEntry::Type::Row;
    entry->row = r;
    return true;
}
