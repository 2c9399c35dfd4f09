#pragma once
#include <QString>
#include <string>
#include <string_view>

// The text cells of every CSV file the program writes (the document's export, the History
// window's), so that both follow one rule.
//
// A text that a spreadsheet would take for a formula, one that begins with "=", "+", "-", "@", a
// tab or a carriage return and is not a plain number ("-5", "+0.25e3" stay as they are), gets a
// leading apostrophe: a product's type typed as `=cmd|' /C calc'!A0` must not run anything on the
// computer that opens the file. Then a cell that holds a comma, a quote or a line break, or begins
// or ends with a blank, is quoted, its quotes doubled. Cells of numbers are written as numbers by
// their writers and never pass here.
void AppendCsvText(std::string &out, std::string_view utf8);
std::string CsvText(const QString &text);

// Whether the text would be read as a formula, by the rule above.
bool IsCsvFormulaLike(std::string_view utf8);
