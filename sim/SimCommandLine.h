#pragma once
#include "sim/MainframeEngine.h"

#include <QString>
#include <QStringList>

// What orvalt-sim's command line asked for.
struct SimCommandLine {
    SimOptions options;
    QString linkPath;     // --link PATH: also a symbolic link to the device there; empty for none
    bool help = false;    // --help: print SimUsage() and end
    bool version = false; // --version: print the version and end
};

// Parses the arguments after the program name. On failure returns false, with the message in
// *error and the exit status in *status, 2: an option the simulator does not know, one without
// its value, or a value it cannot use.
bool ParseSimCommandLine(const QStringList &arguments, SimCommandLine *commandLine, QString *error,
                         int *status);
// The text --help prints.
QString SimUsage();
