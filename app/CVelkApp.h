#pragma once
#include <QString>

// The process shell: program directory, language, settings store, the first document.
class CVelkApp {
public:
    static int run(int argc, char **argv);
    // The directory part of a program path, ending with the separator.
    static QString programDirectory(const QString &programPath);
};
