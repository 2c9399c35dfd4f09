#include "platform/ui/FontDatabaseReader.h"

#include <QFontDatabase>
#include <QStringList>

// The font database's functions may be called from any thread; the first call fills it.
FontDatabaseReader::FontDatabaseReader() : reader([] { QFontDatabase::families(); }) {}

FontDatabaseReader::~FontDatabaseReader()
{
    reader.join();
}
