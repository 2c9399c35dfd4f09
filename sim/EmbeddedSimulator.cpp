/*
 * Keeps at most one simulator server for the process and hands out its path, which
 * simulateMainframeOn sets as the override of a port; an empty path means the start failed.
 */
#include "sim/EmbeddedSimulator.h"

#include "platform/PortNames.h"
#include "sim/PtyServer.h"

#include <memory>

namespace {
std::unique_ptr<PtyServer> &server()
{
    static std::unique_ptr<PtyServer> s;
    return s;
}
} // namespace

QString startEmbeddedSimulator(const SimOptions &options)
{
    std::unique_ptr<PtyServer> &s = server();
    // A running server is reused as it is, so the options of this call have no effect then.
    if (s && s->running())
        return QString::fromStdString(s->slavePath());
    s = std::make_unique<PtyServer>(options);
    if (!s->start()) {
        s.reset();
        return QString();
    }
    return QString::fromStdString(s->slavePath());
}

void stopEmbeddedSimulator()
{
    server().reset();
}

QString simulateMainframeOn(const QString &portName, const SimOptions &options)
{
    const QString path = startEmbeddedSimulator(options);
    if (!path.isEmpty())
        setPortOverride(portName, path, PortSource::Simulator);
    return path;
}
