#include "platform/ui/FontDatabaseReader.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

// The font database's functions may be called from any thread; the first call fills it. A text
// measured in the interface font with Chinese characters finds the faces that stand in for the
// ones it lacks, which the database keeps for every thread.
FontDatabaseReader::FontDatabaseReader()
    : reader([] {
          QFontDatabase::families();
          QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("文件 File"));
      })
{}

FontDatabaseReader::~FontDatabaseReader()
{
    reader.join();
}
