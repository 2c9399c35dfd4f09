#pragma once
#include <QString>

// The English flag: 0 for the Chinese user interface, anything else for English. Fixed at start-up.
extern int g_english;
// The program's directory, ending with the separator; set files and calibration files live there.
extern QString g_appDir;

// Every text built in code has both literals side by side; this picks the one for the running language.
inline QString tx(const char *english, const char *chinese)
{
    return QString::fromUtf8(g_english ? english : chinese);
}
