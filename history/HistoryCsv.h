#pragma once
#include <QByteArray>

class HistoryTableModel;

// The model's rows, in the order it shows them, as CSV (RFC 4180, UTF-8): a header line of the
// column names, then one line a row with the stored values — times in UTC as stored, numbers in
// the shortest form that reads back as the same 32-bit float, an empty field for no value, texts
// as record/CsvText.h writes them (no text a spreadsheet would run as a formula). Reads the rows
// through the model's reader, the event loop running meanwhile. Returns an empty array when a row
// cannot be read.
QByteArray HistoryCsv(HistoryTableModel &model);
