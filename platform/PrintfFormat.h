#pragma once
#include <QString>

// The text C's printf makes of a format and its values in the C locale, whatever the process's
// locale: exact binary ties round to even (230.25 with "%5.1f" is "230.2"), a negative zero keeps
// its sign ("-0.0"), and the decimal point is always a point. Pages and reports print their
// numbers through it, because their formats are printf's own.
QString FormatPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
