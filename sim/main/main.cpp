// orvalt-sim: the simulated mainframe on a pseudo-terminal, for pointing Orvalt (or any other
// program) at it: orvalt --com1 $(the printed path).
#include "sim/PtyServer.h"
#include "sim/SimCommandLine.h"

#include "Version.h"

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
    SimCommandLine commandLine;
    QString error;
    int status = 0;
    if (!ParseSimCommandLine(QCoreApplication::arguments().mid(1), &commandLine, &error, &status)) {
        std::fprintf(stderr, "orvalt-sim: %s\nTry 'orvalt-sim --help'.\n", qPrintable(error));
        return status;
    }
    if (commandLine.help || commandLine.version) {
        std::fputs(commandLine.help ? qPrintable(SimUsage()) : "orvalt-sim " ORVALT_VERSION "\n", stdout);
        return 0;
    }

    PtyServer server(commandLine.options);
    if (!server.start()) {
        std::fprintf(stderr, "orvalt-sim: %s\n", server.error().c_str());
        return 1;
    }
    QString linkPath = commandLine.linkPath;
    if (!linkPath.isEmpty()) {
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
