// Any bytes as a station's scan pattern, current product type and scanned code, one per line
// (the last line is the code and may hold anything).
//
// Whatever the pattern: reading a code never crashes or hangs; a pattern that is refused refuses
// every code with its reason; an accepted code keeps the code as its serial, has a number the
// product record takes and a type that names one folder; and the unit's files lie in that folder
// under the station's folder, never above it or beside it.
#include "fuzz/FuzzSupport.h"
#include "station/ScanCode.h"
#include "station/UnitFiles.h"

#include <QDate>
#include <QDir>

using namespace fuzzsupport;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype first = text.indexOf('\n');
    const qsizetype second = first < 0 ? -1 : text.indexOf('\n', first + 1);
    if (second < 0)
        return 0;
    const QString pattern = text.left(first);
    const QString currentType = text.mid(first + 1, second - first - 1);
    const QString code = text.mid(second + 1);

    const ScanPattern scan(pattern);
    ScannedUnit unit;
    QString reason;
    const bool read = scan.read(code, currentType, &unit, &reason);
    if (!scan.valid()) {
        check(!read && reason == scan.patternProblem(), "a refused pattern read a code", pattern);
        return 0;
    }
    if (!read) {
        check(!reason.isEmpty(), "a refused code without a reason", code);
        return 0;
    }
    check(unit.serial == code, "the serial is not the code as scanned", code);
    check(unit.number >= 1 && unit.number <= 999999999, "a number the product record refuses", code);
    check(UsableTypeFolder(unit.type), "a type that names no folder", unit.type);
    const QString folderName = TypeFolderName(unit.type);
    check(!folderName.contains('/') && folderName != QLatin1String(".") && folderName != QLatin1String(".."),
          "a type folder that is not one name", folderName);

    const QString station = scratchDir() + QStringLiteral("station");
    const UnitFiles files = NextUnitFiles(station, unit.type, QDate(2027, 1, 3), unit.number);
    const QString day = QDir(station).filePath(folderName + QStringLiteral("/2027-01-03"));
    check(QDir::cleanPath(QFileInfo(files.document).absolutePath()) == QDir::cleanPath(day),
          "the document is not in its type's folder of the day", files.document);
    check(QFileInfo(files.report).absolutePath() == QFileInfo(files.document).absolutePath(),
          "the report is not beside the document", files.report);
    check(QFileInfo(files.document).fileName() == QString::number(unit.number) + QStringLiteral(".vlk"),
          "the first document of a unit is not NUMBER.vlk", files.document);
    return 0;
}
