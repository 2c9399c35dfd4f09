#pragma once
#include "live/LiveSettings.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

// `orvalt --watch [TOPIC-PATTERN]`: a look at the line from a supervisor's terminal or a script.
// One line per bench state and per result, fields separated by tabs, "-" for a value not known:
//   orvalt/bench7  state   SINCE       STATE  LASTVERDICT
//   orvalt/bench7  result  RECORDEDAT  KIND   TYPE  NUMBER  UID  VERDICT  [simulated]
// The first field is the bench's topic (the message's without /state or /result).

// The line for a message; empty for a message that is neither a state nor a result. Whatever the
// message holds, the line is one line of printable text.
QString WatchLine(const QString &topic, const QByteArray &payload);
// What --watch subscribes to without a pattern: the first level of the settings' topic and "/#"
// ("orvalt/#" for the default topics).
QString DefaultWatchPattern(const LiveSettings &settings);
// Whether a pattern can be subscribed to (MQTT's rules for + and #).
bool IsWatchPattern(const QString &pattern);

// Subscribes to the pattern at the settings' broker and prints a line for each state and result
// until Ctrl+C or SIGTERM. A broker lost on the way is said on standard error and tried again.
// Returns 0 after the signal, 1 when the broker cannot be reached or refuses at the start (the
// reason on standard error, naming the broker).
int RunLiveWatch(const LiveSettings &settings, const QString &pattern, std::FILE *out);
