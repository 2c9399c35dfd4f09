/*
 * Renders a whole history model as one in-memory CSV text, header first and then row by row, each
 * field formatted by its column's type. A row that cannot be read throws away what was built so
 * far.
 */
#include "history/HistoryCsv.h"

#include "history/HistoryTableModel.h"
#include "record/CsvText.h"

QByteArray HistoryCsv(HistoryTableModel &model)
{
    const auto columns = HistoryColumns();
    QByteArray csv;
    for (std::size_t c = 0; c < columns.size(); ++c)
        csv += (c ? "," : "") + QByteArray(columns[c].name);
    csv += "\r\n";
    for (qint64 row = 0; row < model.totalRows(); ++row) {
        const QVariantList values = model.rowValues(int(row));
        // The length is checked before any field is indexed by column; a list of another length
        // counts as an unreadable row.
        if (values.size() != qsizetype(columns.size()))
            return QByteArray();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                csv += ',';
            const QVariant &v = values[qsizetype(c)];
            // The comma is already written, so a null leaves an empty field. Without this test a
            // null number would be converted and written as 0.
            if (v.isNull())
                continue;
            switch (columns[c].type) {
            case HistoryColumnType::Real: csv += FormatHistoryNumber(v.toDouble()).toLatin1(); break;
            case HistoryColumnType::Integer: {
                // A database may hold anything in a column; what is no integer is written as text.
                bool integer = false;
                const qlonglong n = v.toLongLong(&integer);
                csv += integer ? QByteArray::number(n) : QByteArray::fromStdString(CsvText(v.toString()));
                break;
            }
            // PostgreSQL's true and false as SQLite keeps them.
            case HistoryColumnType::Boolean: csv += v.toBool() ? "1" : "0"; break;
            case HistoryColumnType::Text:
            case HistoryColumnType::Timestamp:
            case HistoryColumnType::Uuid: csv += QByteArray::fromStdString(CsvText(v.toString())); break;
            }
        }
        csv += "\r\n";
    }
    return csv;
}
