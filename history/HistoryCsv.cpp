#include "history/HistoryCsv.h"

#include "history/HistoryTableModel.h"

namespace {

QByteArray field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    const bool quote = bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') ||
                       bytes.contains('\r') ||
                       (!bytes.isEmpty() && (bytes.front() == ' ' || bytes.back() == ' '));
    if (!quote)
        return bytes;
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

} // namespace

QByteArray HistoryCsv(HistoryTableModel &model)
{
    const auto columns = HistoryColumns();
    QByteArray csv;
    for (std::size_t c = 0; c < columns.size(); ++c)
        csv += (c ? "," : "") + QByteArray(columns[c].name);
    csv += "\r\n";
    for (qint64 row = 0; row < model.totalRows(); ++row) {
        const QVariantList values = model.rowValues(int(row));
        if (values.size() != qsizetype(columns.size()))
            return QByteArray();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                csv += ',';
            const QVariant &v = values[qsizetype(c)];
            if (v.isNull())
                continue;
            csv += columns[c].type == HistoryColumnType::Real ? FormatHistoryNumber(v.toDouble()).toLatin1()
                                                              : field(v.toString());
        }
        csv += "\r\n";
    }
    return csv;
}
