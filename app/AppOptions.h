#pragma once
#include <QString>
#include <QStringList>

// What the command line asked for. No argument: a new document against the chosen port;
// one path: that document.
struct AppOptions {
    bool simulate = false; // --simulate: talk to the built-in simulated mainframe
    QString com1;          // --com1 DEVICE: the device behind "COM1"
    QString com2;          // --com2 DEVICE: the device behind "COM2"
    QString documentPath;  // at most one document to open at start-up
};

// Parses the arguments after the program name. On failure returns false and puts the message to
// show (in the running language) into *error.
bool ParseCommandLine(const QStringList &arguments, AppOptions *options, QString *error);
