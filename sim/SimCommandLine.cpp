/*
 * Turns the simulator's arguments into a SimCommandLine in a fixed order: syntax first, then help
 * or version, then stray words, then the value of each option. The result is built in a local and
 * copied out only on success, so a refused command line leaves the caller's structure as it was.
 * Refusals go through one helper that fills in the message and the exit status. The option table
 * and the usage text are written separately, so an option or a default changed in one has to be
 * changed in the other.
 */
#include "sim/SimCommandLine.h"

#include <QCommandLineParser>

namespace {

// Defaults are given as text and pass through the same conversions as typed values: without
// --stop-after, value() returns "1000", which is then read as 1000. The path of --link has no
// default, so its absence has to be asked for with isSet().
void addOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        {{QStringLiteral("h"), QStringLiteral("help")}, QString()},
        {QStringLiteral("version"), QString()},
        {QStringLiteral("scenario"), QStringLiteral("Ballast on the bench: healthy or poor."),
         QStringLiteral("name"), QStringLiteral("healthy")},
        {QStringLiteral("fast"), QStringLiteral("Send as fast as possible instead of at 19200 baud.")},
        {QStringLiteral("fault"),
         QStringLiteral("Fault to show: none, no-answer, wrong-answer, second-try, no-ack, "
                        "wrong-ack, data-stops, noise, no-marker, removed."),
         QStringLiteral("fault"), QStringLiteral("none")},
        {QStringLiteral("stop-after"),
         QStringLiteral("Data bytes sent before data-stops or removed cuts a frame."),
         QStringLiteral("bytes"), QStringLiteral("1000")},
        {QStringLiteral("marker-delay"), QStringLiteral("Operator's switching time in ms."),
         QStringLiteral("ms"), QStringLiteral("1500")},
        {QStringLiteral("manual"), QStringLiteral("Markers wait for Enter instead of the delay.")},
        {QStringLiteral("variation"), QStringLiteral("Start value of the per-frame variation."),
         QStringLiteral("n"), QStringLiteral("20261222")},
        {QStringLiteral("link"), QStringLiteral("Also make a symbolic link to the device at this path."),
         QStringLiteral("path")},
    });
}

// Always returns false, so a check can report and leave in one return statement. Both pointers are
// written without a test and must not be null.
bool refuse(QString *error, int *status, int exitStatus, const QString &message)
{
    *error = message;
    *status = exitStatus;
    return false;
}

} // namespace

bool ParseSimCommandLine(const QStringList &arguments, SimCommandLine *commandLine, QString *error,
                         int *status)
{
    QCommandLineParser parser;
    addOptions(parser);
    // parse() only reports a failure, where process() would print and end the program itself. It
    // takes the first entry of the list as the program's name and skips it, so a name is put in
    // front; without it the first real argument would be lost.
    if (!parser.parse(QStringList{QStringLiteral("orvalt-sim")} + arguments))
        return refuse(error, status, 2, parser.errorText());
    SimCommandLine parsed;
    // Answered before any value is looked at, so "--help --scenario other" still succeeds; an
    // unknown option has already failed in parse(). When both are given, help wins and version
    // stays false.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"))) {
        parsed.help = parser.isSet(QStringLiteral("help"));
        parsed.version = !parsed.help;
        *commandLine = parsed;
        return true;
    }
    // The simulator takes options only; of several stray words the message names the first.
    if (!parser.positionalArguments().isEmpty())
        return refuse(error, status, 2,
                      QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    // The names are compared exactly, so "Healthy" is refused.
    const QString ballast = parser.value(QStringLiteral("scenario"));
    if (ballast == QLatin1String("healthy"))
        parsed.options.scenario.ballast = BallastKind::Healthy;
    else if (ballast == QLatin1String("poor"))
        parsed.options.scenario.ballast = BallastKind::Poor;
    else
        return refuse(error, status, 2, QStringLiteral("unknown scenario '%1'").arg(ballast));
    const QString fault = parser.value(QStringLiteral("fault"));
    if (!parseSimFault(fault.toStdString(), &parsed.options.fault))
        return refuse(error, status, 2, QStringLiteral("unknown fault '%1'").arg(fault));

    // One flag serves all three conversions, and each conversion overwrites it. The next one
    // therefore runs only while it is still true: with "--stop-after x --marker-delay 5", the good
    // second number would otherwise hide the bad first one.
    bool ok = true;
    parsed.options.paced = !parser.isSet(QStringLiteral("fast"));
    parsed.options.stopAfter = parser.value(QStringLiteral("stop-after")).toInt(&ok);
    if (ok)
        parsed.options.markerDelayMs = parser.value(QStringLiteral("marker-delay")).toInt(&ok);
    if (ok)
        parsed.options.scenario.noiseStart = parser.value(QStringLiteral("variation")).toUInt(&ok);
    // toInt() accepts "-5", so the two signed values need a test of their own; toUInt() already
    // fails on a minus sign. Zero is allowed for all three.
    if (!ok || parsed.options.stopAfter < 0 || parsed.options.markerDelayMs < 0)
        return refuse(error, status, 2, QStringLiteral("numbers must be whole and not negative"));
    parsed.options.manualMarkers = parser.isSet(QStringLiteral("manual"));
    // An empty path given to --link ends up the same as no --link at all.
    if (parser.isSet(QStringLiteral("link")))
        parsed.linkPath = parser.value(QStringLiteral("link"));
    *commandLine = parsed;
    return true;
}

// The text ends with its own line break, because main() prints it with fputs, which adds none.
QString SimUsage()
{
    return QStringLiteral(
        "Usage: orvalt-sim [OPTION]...\n"
        "Runs a simulated Orvalt mainframe on a pseudo-terminal: prints the device's path and serves\n"
        "until stopped (Ctrl+C). Enter switches the lamp or the load at once during a start test.\n"
        "\n"
        "  --scenario healthy|poor  the ballast on the bench (default healthy)\n"
        "  --fast                   send as fast as possible instead of at 19200 baud\n"
        "  --fault NAME             the fault to show: none (the default), no-answer,\n"
        "                           wrong-answer, second-try, no-ack, wrong-ack, data-stops,\n"
        "                           noise, no-marker, removed\n"
        "  --stop-after BYTES       data bytes sent before data-stops or removed cuts a frame\n"
        "                           (default 1000)\n"
        "  --marker-delay MS        the operator's switching time before each marker (default 1500)\n"
        "  --manual                 each marker waits for Enter instead of the delay\n"
        "  --variation N            the start value of the per-frame variation (default 20261222)\n"
        "  --link PATH              also make a symbolic link to the device at PATH\n"
        "  -h, --help               show this help and end\n"
        "  --version                show the version and end\n"
        "\n"
        "Exit status: 0 once stopped, 1 when the pseudo-terminal cannot be made, 2 for a wrong\n"
        "command line.\n");
}
