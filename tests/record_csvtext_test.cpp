/*
 * Checks how free text is turned into CSV cells. A text that a spreadsheet would take for a
 * formula gets a leading apostrophe, plain numbers stay as they are, and quoting is applied after
 * that. The second test follows product texts through the whole document export to see that they
 * pass the same rule.
 */
#include "record/CsvText.h"
#include "record/ProductRecord.h"
#include "record/RecordExport.h"
#include "record/TestRecord.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

TEST(CsvText, TextsASpreadsheetWouldRunGetAnApostropheAndNumbersStay)
{
    const struct {
        const char *text;
        const char *cell;
    } cases[] = {
        {"T8-36W", "T8-36W"},
        {"", ""},
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"@SUM(1+1)", "'@SUM(1+1)"},
        {"+1+1", "'+1+1"},
        {"-2+3", "'-2+3"},
        {"\tx", "'\tx"},
        // A carriage return needs the quotes too; the apostrophe goes inside them.
        {"\rcalc", "\"'\rcalc\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"-", "'-"},
        {"-1e", "'-1e"},
        {"+.", "'+."},
        {"--5", "'--5"},
        // Plain numbers typed as text are read as the numbers they are, not run.
        {"-5", "-5"},
        {"+0.25e3", "+0.25e3"},
        {"-.5", "-.5"},
        {"-1E-05", "-1E-05"},
        {"25", "25"},
        // Only the first character counts.
        {"a=1", "a=1"},
        {" =1", "\" =1\""},
        {"a,b", "\"a,b\""},
        {"T8 \"36W\"", "\"T8 \"\"36W\"\"\""},
        {"60\n", "\"60\n\""},
        {"张三", "张三"},
    };
    // Each text goes through both forms, the one that returns a cell and the one that appends to a
    // line.
    for (const auto &c : cases) {
        EXPECT_EQ(CsvText(QString::fromUtf8(c.text)), c.cell) << c.text;
        // The text already in the buffer must survive the append.
        std::string appended = "x,";
        AppendCsvText(appended, c.text);
        EXPECT_EQ(appended, std::string("x,") + c.cell) << c.text;
    }
}

TEST(CsvText, TheDocumentsCsvRunsNoProductText)
{
    ProductRecord product;
    product.type = QStringLiteral("=cmd|' /C calc'!A0");
    product.manufacturer = QStringLiteral("@SUM(1+1)");
    product.temperature = QStringLiteral("-5");
    product.inspector = QStringLiteral("+A1");
    auto record = std::make_unique<TestRecord>();
    record->sectionFlags = SectionInput;
    record->startPhase = -12.5f;
    const std::string csv = DocumentCsv(product, *record);
    // The newlines at both ends pin the whole row, so an extra quote or apostrophe would fail. The
    // start phase is a number field and keeps its minus without an apostrophe.
    for (const char *line : {"\ntype,'=cmd|' /C calc'!A0,\n", "\nmanufacturer,'@SUM(1+1),\n",
                             "\ntemperature,-5,°C\n", "\ninspector,'+A1,\n", "\nstartPhase,-12.5,°\n"})
        EXPECT_NE(csv.find(line), std::string::npos) << line << " not in:\n" << csv;
    // The general export must give the very same bytes for this format.
    EXPECT_EQ(ExportDocument(ExportFormat::Csv, product, *record), csv);
}

} // namespace
