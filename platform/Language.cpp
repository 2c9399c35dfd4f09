/*
 * Defines the shared language flag and program directory; the flag starts as Chinese.
 */
#include "platform/Language.h"

int g_english = 0;
QString g_appDir;
