#pragma once
#include <QString>

// The English flag: 0 for the Chinese user interface, anything else for English. Fixed at start-up.
extern int g_english;
// The program's directory, ending with the separator; set files and calibration files live there.
extern QString g_appDir;

// Set on a thread while it makes texts for files, which read the same in every language.
extern thread_local bool t_englishTexts;

// Every text built in code has both literals side by side; this picks the one for the running language.
inline QString tx(const char *english, const char *chinese)
{
    return QString::fromUtf8(g_english || t_englishTexts ? english : chinese);
}

// While it lives, tx() on this thread gives the English texts whatever the running language: a
// reason that goes into a file (a verdict in the history or a batch run's JSON) as it does on screen.
class EnglishTextsScope {
public:
    EnglishTextsScope() : outer(t_englishTexts) { t_englishTexts = true; }
    ~EnglishTextsScope() { t_englishTexts = outer; }
    EnglishTextsScope(const EnglishTextsScope &) = delete;
    EnglishTextsScope &operator=(const EnglishTextsScope &) = delete;

private:
    bool outer;
};
