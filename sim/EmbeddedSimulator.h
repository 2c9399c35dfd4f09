#pragma once
#include "sim/MainframeEngine.h"

#include <QString>

// Starts the simulated mainframe inside the program, on a pseudo-terminal served by a thread of
// its own, and returns the device path to map a port name to (empty when it could not start).
// A second call returns the running simulator's path. It stops at exit or with the stop call.
QString startEmbeddedSimulator(const SimOptions &options = SimOptions());
void stopEmbeddedSimulator();
// Starts the embedded simulator and maps the port name ("COM1") to it for this run; the path,
// or empty when the simulator could not start (the mapping is then left alone).
QString simulateMainframeOn(const QString &portName, const SimOptions &options = SimOptions());
