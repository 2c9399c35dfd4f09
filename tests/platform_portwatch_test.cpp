/*
 * Checks when opening a serial port has to search the processes' descriptors for another user of
 * the line, and when an earlier answer still holds. Each test makes its own pseudo-terminal and
 * opens the slave side through TermiosSerialPort, while the shared PortOpenWatch counts the
 * searches. Only differences of that counter are compared, since the one instance serves the whole
 * process. One test puts a DeviceHolder on the line first and expects the open to be refused.
 */
#include "platform/PortOpenWatch.h"
#include "platform/TermiosSerialPort.h"
#include "tests/support/DeviceHolder.h"

#include <QString>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A pseudo-terminal whose slave side stands in for a serial line.
struct Line {
    Line()
    {
        // The master stays open as long as the object lives, because the slave side is of use only
        // with it. If a step fails, path stays empty.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            path = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Line()
    {
        if (master >= 0)
            ::close(master);
    }
    int master = -1;
    QString path;
};

// Opens and closes the line through the port; returns how many looks at every process's
// descriptors that took.
int LooksToOpen(const QString &path, bool *opened = nullptr)
{
    PortOpenWatch &watch = PortOpenWatch::instance();
    const int before = watch.looks();
    TermiosSerialPort port;
    const bool ok = static_cast<bool>(port.open(path));
    if (opened)
        *opened = ok;
    port.close();
    return watch.looks() - before;
}

TEST(PortOpenWatch, AFreeLineIsLookedAtAgainOnlyWhenSomebodyOpenedIt)
{
    Line line;
    ASSERT_FALSE(line.path.isEmpty());
    bool opened = false;
    EXPECT_EQ(LooksToOpen(line.path, &opened), 1) << "the first open looks";
    ASSERT_TRUE(opened);
    EXPECT_EQ(LooksToOpen(line.path), 0);
    EXPECT_EQ(LooksToOpen(line.path), 0);

    // An open that is not the port's own, even one that is closed again, counts.
    const int other = ::open(line.path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ::close(other);
    EXPECT_EQ(LooksToOpen(line.path), 1);
    EXPECT_EQ(LooksToOpen(line.path), 0);

    // Another line, and back: each is looked at once more.
    Line second;
    EXPECT_EQ(LooksToOpen(second.path), 1);
    EXPECT_EQ(LooksToOpen(line.path), 1);
}

TEST(PortOpenWatch, AProgramThatOpensAFreeLineLaterIsStillFound)
{
    for (DeviceHolder::Mode mode : {DeviceHolder::Mode::Plain, DeviceHolder::Mode::LockFile}) {
        SCOPED_TRACE(int(mode));
        Line line;
        bool opened = false;
        LooksToOpen(line.path, &opened);
        ASSERT_TRUE(opened);
        // By this second open the line is already known to be free, so the holder has to be
        // noticed against a remembered answer.
        LooksToOpen(line.path, &opened);
        ASSERT_TRUE(opened) << "free and watched";
        DeviceHolder holder(line.path, mode);
        // Skipping returns from the whole test, so no later mode is tried.
        if (!holder.holding())
            GTEST_SKIP() << "the holder could not take the line (no /var/lock here?)";
        TermiosSerialPort port;
        const PortOpenResult result = port.open(line.path);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.failure, PortFailure::Busy);
        EXPECT_TRUE(result.reason.contains(QString::number(holder.pid()))) << result.reason.toStdString();
    }
}

TEST(PortOpenWatch, LookAheadAnswersTheFirstOpen)
{
    Line line;
    PortOpenWatch &watch = PortOpenWatch::instance();
    // Taken before lookAhead(), so the expected 1 covers both calls; an open that looked again
    // would make it 2.
    const int before = watch.looks();
    watch.lookAhead(line.path);
    bool opened = false;
    LooksToOpen(line.path, &opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(watch.looks() - before, 1) << "the open was answered by the look ahead";
}

} // namespace
