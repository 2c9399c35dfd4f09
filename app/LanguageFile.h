#pragma once
#include <QByteArray>
#include <QLocale>
#include <QString>

// "set.lang" beside the program holds the language for the next start: one line "English:%d\n".

// The stored value made non-negative, or 0 when the file is missing, unreadable or does not match.
int ReadLanguageFile(const QString &appDir);
int ReadLanguageFile();
// Replaces the file with the value; a file that cannot be written is left alone without a word.
void WriteLanguageFile(const QString &appDir, int value);
void WriteLanguageFile(int value);

// The number in text that starts with "English:" followed by an optional blank run, sign and digits,
// the way the file is read; false when the text does not match.
bool ParseLanguageText(const QByteArray &text, int *value);

// Chinese in any region, any script, counts as Chinese.
bool IsChineseLanguage(QLocale::Language language);
// The English flag for this run: the file's choice, overruled to English on a system that is not Chinese.
int ChooseEnglishFlag(int fileValue, QLocale::Language systemLanguage);
