#pragma once
#include <QByteArray>
#include <QLocale>
#include <QString>

// "set.lang" holds the language for the next start: one line "English:%d\n". It lives beside the
// program; where the program's folder cannot be written, as for an installed copy, the user keeps
// an own one in the configuration folder beside the settings file, and that one is read first.

// The stored value made non-negative, or 0 when the file is missing, unreadable or does not match.
int ReadLanguageFile(const QString &dir);
// Replaces the file in the folder with the value; false, with the system's reason, when it cannot.
bool WriteLanguageFile(const QString &dir, int value, QString *reason = nullptr);

// The user's configuration folder, ending with the separator.
QString UserLanguageDir();
// The choice the next start will use: the user's file when there is one, else the program's.
int ReadLanguageChoice();
// Writes the choice into the file the next start reads first: the user's file when there is one,
// else the program's, else a new user's file. When none can be written a box says so; false then.
bool StoreLanguageChoice(int value);

// The number in text that starts with "English:" followed by an optional blank run, sign and digits,
// the way the file is read; false when the text does not match.
bool ParseLanguageText(const QByteArray &text, int *value);

// Chinese in any region, any script, counts as Chinese.
bool IsChineseLanguage(QLocale::Language language);
// The English flag for this run: the file's choice, overruled to English on a system that is not Chinese.
int ChooseEnglishFlag(int fileValue, QLocale::Language systemLanguage);
