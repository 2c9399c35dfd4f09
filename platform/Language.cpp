/*
 * Storage for the language flags tx() reads and the program's directory.
 */
#include "platform/Language.h"

int g_english = 0;
thread_local bool t_englishTexts = false;
QString g_appDir;
