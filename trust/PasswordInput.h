#pragma once
#include <QByteArray>
#include <QString>

// Reads a password from a file descriptor (the command line's standard input). From a terminal
// it asks on `prompt` (standard error), with the echo off, twice, and the two must agree; from a
// pipe or a file it reads one line. The line's end is not part of the password; a line longer
// than kMaxPasswordBytes is refused rather than cut. False with the reason.
inline constexpr int kMaxPasswordBytes = 1024;
bool ReadPassword(int fd, bool confirm, QByteArray *password, QString *reason);
