#include "history/HistoryRow.h"

#include "platform/Language.h"
#include "platform/PortNames.h"
#include "record/ProductRecord.h"
#include "record/RecordFields.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QSysInfo>
#include <QUuid>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

using T = HistoryColumnType;

// The scalars picked for each kind are the ones its result page leads with: for the input test
// the mains-side rms and peak values, power, frequency and distortion; for the output test the lamp
// and lead currents, the lamp voltage, output power, oscillation frequency and crest factors; for
// the start tests every channel's peak and when it came.
// A Real column is the record's scalar of that name: its section and place come from the record's
// vocabulary (record/RecordFields.h).
// clang-format off
const HistoryColumn kColumnRows[] = {
    {"recorded_at", T::Text, 1, "Time", "时间"},
    {"kind", T::Text, 1, "Test", "测试"},
    {"verdict", T::Text, 3, "Verdict", "判定"},
    {"product_type", T::Text, 1, "Type", "产品型号"},
    {"product_number", T::Integer, 1, "Number", "产品编号"},
    {"manufacturer", T::Text, 1, "Manufacturer", "制造厂商"},
    {"inspector", T::Text, 1, "Operator", "检定员"},
    {"port", T::Text, 1, "Port", "通信口"},
    {"device", T::Text, 1, "Device", "设备"},
    {"bench", T::Text, 1, "Computer", "计算机"},
    {"document_path", T::Text, 1, "Document", "文档"},
    {"Vrms", T::Real, 1},
    {"Arms", T::Real, 1},
    {"Vp", T::Real, 1},
    {"Ap", T::Real, 1},
    {"Power", T::Real, 1},
    {"Freq", T::Real, 1},
    {"Vthd", T::Real, 1},
    {"Athd", T::Real, 1},
    {"Armshf", T::Real, 1},
    {"Vlrms", T::Real, 2},
    {"Alrms", T::Real, 2},
    {"Afrms", T::Real, 2},
    {"Akrms", T::Real, 2},
    {"Vlp", T::Real, 2},
    {"Alp", T::Real, 2},
    {"Pout", T::Real, 2},
    {"oscFreq", T::Real, 2},
    {"Vlcfhf", T::Real, 2},
    {"Alcfhf", T::Real, 2},
    {"startVlPeak", T::Real, 2},
    {"startAfPeak", T::Real, 2},
    {"startAlPeak", T::Real, 2},
    {"startAkPeak", T::Real, 2},
    {"startVlPeakTime", T::Real, 2},
    {"startAfPeakTime", T::Real, 2},
    {"startAlPeakTime", T::Real, 2},
    {"startAkPeakTime", T::Real, 2},
    {"inStartVp", T::Real, 2},
    {"inStartAp", T::Real, 2},
    {"inStartVpTime", T::Real, 2},
    {"inStartApTime", T::Real, 2},
    {"calibration", T::Text, 1, "Calibration", "校准文件"},
    {"uid", T::Text, 1, "Result ID", "结果标识"},
};
// clang-format on

struct KindName {
    SectionFlags section;
    const char *name;
    const char *english;
    const char *chinese;
};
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

QString text(const QJsonObject &o, const char *key)
{
    return storable(o.value(QLatin1String(key)).toString());
}

} // namespace

namespace {

// The rows with their scalars placed in the record.
const std::vector<HistoryColumn> &columns()
{
    static const std::vector<HistoryColumn> all = [] {
        std::vector<HistoryColumn> c(std::begin(kColumnRows), std::end(kColumnRows));
        for (HistoryColumn &column : c) {
            if (column.type != T::Real)
                continue;
            const RecordFieldOf of = FindRecordField(column.name);
            column.section = of.section;
            column.field = of.field ? of.field->scalar : nullptr;
        }
        return c;
    }();
    return all;
}

} // namespace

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

const HistoryColumn *FindHistoryColumn(const QString &name)
{
    for (const HistoryColumn &c : columns())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

int HistoryColumnIndex(const char *name)
{
    for (std::size_t i = 0; i < columns().size(); ++i)
        if (std::strcmp(columns()[i].name, name) == 0)
            return int(i);
    return -1;
}

HistoryRow MakeHistoryRow(SectionFlags section, const TestRecord &record, const ProductRecord &product,
                          const QString &port, const QString &calibration, const QDateTime &completedAt)
{
    HistoryRow row;
    row.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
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
    for (const HistoryColumn &c : columns())
        if (c.isScalar() && c.section == section)
            row.values.push_back({QString::fromLatin1(c.name), double(record.*c.field)});
    return row;
}

QString CalibrationChecksum(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char *name : {"dat1.dat", "dat2.dat", "dat3.dat"}) {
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

QJsonObject HistoryEntryToJson(const HistoryEntry &entry)
{
    QJsonObject o;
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
    o.insert("serial", r.serial);
    o.insert("verdict", r.verdict);
    QJsonObject values;
    for (const HistoryValue &v : r.values)
        values.insert(v.name, std::isfinite(v.value) ? QJsonValue(v.value) : QJsonValue());
    o.insert("values", values);
    return o;
}

bool HistoryEntryFromJson(const QJsonObject &o, HistoryEntry *entry)
{
    const QString type = o.value("entry").toString();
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
    r.serial = text(o, "serial");
    r.verdict = text(o, "verdict");
    const QJsonObject values = o.value("values").toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const HistoryColumn *c = FindHistoryColumn(it.key());
        if (c && c->isScalar())
            r.values.push_back({it.key(), it.value().isDouble() ? it.value().toDouble() : NAN});
    }
    entry->type = HistoryEntry::Type::Row;
    entry->row = r;
    return true;
}
