// orvalt-sim: the simulated mainframe on a pseudo-terminal, for pointing Orvalt (or any other
// program) at it: orvalt --com1 $(the printed path).
#include "sim/PtyServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<bool> g_stop{false};
void onSignal(int)
{
    g_stop = true;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvalt-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Orvalt mainframe on a pseudo-terminal. Prints the device path and serves until "
        "stopped (Ctrl+C). Press Enter to switch the lamp or the load at once during a start test."));
    parser.addHelpOption();
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("Ballast on the bench: healthy or poor."),
                                      QStringLiteral("name"), QStringLiteral("healthy"));
    const QCommandLineOption fast(QStringLiteral("fast"),
                                  QStringLiteral("Send as fast as possible instead of at 19200 baud."));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral("Fault to show: none, no-answer, wrong-answer, second-try, no-ack, "
                       "wrong-ack, data-stops, noise, no-marker."),
        QStringLiteral("fault"), QStringLiteral("none"));
    const QCommandLineOption stopAfter(QStringLiteral("stop-after"),
                                       QStringLiteral("Data bytes sent before data-stops cuts a frame."),
                                       QStringLiteral("bytes"), QStringLiteral("1000"));
    const QCommandLineOption delay(QStringLiteral("marker-delay"),
                                   QStringLiteral("Operator's switching time in ms."), QStringLiteral("ms"),
                                   QStringLiteral("1500"));
    const QCommandLineOption manual(QStringLiteral("manual"),
                                    QStringLiteral("Markers wait for Enter instead of the delay."));
    const QCommandLineOption noiseStart(QStringLiteral("variation"),
                                        QStringLiteral("Start value of the per-frame variation."),
                                        QStringLiteral("n"), QStringLiteral("20261222"));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Also make a symbolic link to the device at this path."),
                                  QStringLiteral("path"));
    parser.addOptions({scenario, fast, fault, stopAfter, delay, manual, noiseStart, link});
    parser.process(app);

    SimOptions options;
    const QString ballast = parser.value(scenario);
    if (ballast == QLatin1String("healthy"))
        options.scenario.ballast = BallastKind::Healthy;
    else if (ballast == QLatin1String("poor"))
        options.scenario.ballast = BallastKind::Poor;
    else {
        std::fprintf(stderr, "orvalt-sim: unknown scenario '%s'\n", qPrintable(ballast));
        return 2;
    }
    if (!parseSimFault(parser.value(fault).toStdString(), &options.fault)) {
        std::fprintf(stderr, "orvalt-sim: unknown fault '%s'\n", qPrintable(parser.value(fault)));
        return 2;
    }
    bool ok = true;
    options.paced = !parser.isSet(fast);
    options.stopAfter = parser.value(stopAfter).toInt(&ok);
    if (ok)
        options.markerDelayMs = parser.value(delay).toInt(&ok);
    if (ok)
        options.scenario.noiseStart = parser.value(noiseStart).toUInt(&ok);
    if (!ok || options.stopAfter < 0 || options.markerDelayMs < 0) {
        std::fprintf(stderr, "orvalt-sim: numbers must be whole and not negative\n");
        return 2;
    }
    options.manualMarkers = parser.isSet(manual);

    PtyServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "orvalt-sim: %s\n", server.error().c_str());
        return 1;
    }
    QString linkPath;
    if (parser.isSet(link)) {
        linkPath = parser.value(link);
        // Only a stale link of an earlier run is replaced; a real file of that name stays.
        if (QFileInfo(linkPath).isSymLink())
            QFile::remove(linkPath);
        if (!QFile::link(QString::fromStdString(server.slavePath()), linkPath)) {
            std::fprintf(stderr, "orvalt-sim: cannot create the link %s\n", qPrintable(linkPath));
            linkPath.clear();
        }
    }
    // Whoever reads the path may stop us at once, so the stop signals are ours before it is printed.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("%s\n", server.slavePath().c_str());
    std::fflush(stdout);
    // Enter in this terminal is the operator's switch; a closed standard input is simply ignored.
    bool stdinOpen = true;
    while (!g_stop) {
        if (!stdinOpen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buf[256];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0)
                stdinOpen = false;
            else
                for (ssize_t i = 0; i < n; ++i)
                    if (buf[i] == '\n')
                        server.operatorSwitched();
        }
    }
    server.stop();
    if (!linkPath.isEmpty() && QFileInfo(linkPath).isSymLink())
        QFile::remove(linkPath);
    return 0;
}
