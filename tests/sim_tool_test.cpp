// orvalt-sim, the simulated mainframe as a program of its own: what it prints, its option errors,
// the symbolic link it offers, and that a program on the other end of the line is the instrument.
#include "link/LinkRunner.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/TermiosSerialPort.h"
#include "tests/support/DeviceHolder.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The name is appended without a separator, so the directory has to end with one.
QString simulator()
{
    return testsupport::binDir() + QStringLiteral("orvalt-sim");
}

// A skip or a fatal failure in SetUp keeps the test body from running, so the tests can take the
// program and the temporary directory for granted.
class SimTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(simulator()).isExecutable())
            GTEST_SKIP() << "orvalt-sim is not built";
        ASSERT_TRUE(temporary.isValid());
        dir = QDir(temporary.path());
    }
    // Starts the simulator and waits for the device path it prints.
    QString start(QProcess &process, const QStringList &arguments)
    {
        process.start(simulator(), arguments);
        if (!process.waitForStarted(testsupport::kConditionBoundMs) ||
            !process.waitForReadyRead(testsupport::kConditionBoundMs))
            return QString();
        // The first line of output is the device path, and trimming removes its line end. When
        // nothing starts or nothing is printed the result is an empty string, which fails the
        // callers' check for "/dev/".
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    static void stop(QProcess &process)
    {
        process.terminate(); // SIGTERM, as a service manager stops it
        EXPECT_TRUE(process.waitForFinished(testsupport::kConditionBoundMs));
        // Code 0 means the program ended by itself after the signal; the default action of SIGTERM
        // would have killed it.
        EXPECT_EQ(process.exitCode(), 0);
    }

    // Deletes the directory with its contents at the end of the test, including a link or file
    // left in it.
    QTemporaryDir temporary;
    QDir dir;
};

// The counterpart of the parser's refusals with status 2: here the status has to arrive as the
// exit code of the real process.
TEST_F(SimTool, RefusesOptionsItDoesNotKnow)
{
    const QStringList bad[] = {
        {QStringLiteral("--scenario"), QStringLiteral("broken")},
        {QStringLiteral("--fault"), QStringLiteral("fire")},
        {QStringLiteral("--stop-after"), QStringLiteral("-3")},
        {QStringLiteral("--marker-delay"), QStringLiteral("soon")},
    };
    for (const QStringList &arguments : bad) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess process;
        process.start(simulator(), arguments);
        ASSERT_TRUE(process.waitForFinished(testsupport::kConditionBoundMs));
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << "no device path for a refused start";
    }
}

TEST_F(SimTool, LinkToTheDeviceComesAndGoes)
{
    const QString link = dir.filePath(QStringLiteral("mainframe"));
    QProcess process;
    const QString device = start(process, {QStringLiteral("--fast"), QStringLiteral("--link"), link});
    ASSERT_TRUE(device.startsWith(QStringLiteral("/dev/"))) << device.toStdString();
    // start() returns as soon as the path is printed, so the link must already exist by then.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), device);
    stop(process);
    EXPECT_FALSE(QFileInfo::exists(link)) << "removed when the simulator stops";
}

// A link that cannot be made is no reason to stop: the simulator serves on, leaves the file's
// contents alone and ends with code 0.
TEST_F(SimTool, FileInTheWayOfTheLinkIsKept)
{
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(testsupport::writeFile(path, "the operator's notes"));
    QProcess process;
    const QString device = start(process, {QStringLiteral("--fast"), QStringLiteral("--link"), path});
    EXPECT_TRUE(device.startsWith(QStringLiteral("/dev/"))) << "the simulator still serves";
    stop(process);
    EXPECT_EQ(testsupport::readFile(path), QByteArray("the operator's notes"));
    // Read after the process has ended, so the output is complete. QProcess keeps the error
    // channel apart by default, so the message cannot be mistaken for the device path.
    EXPECT_TRUE(process.readAllStandardError().contains("cannot create the link"));
}

TEST_F(SimTool, ItsLineIsFreeForUsButNotForAThirdProgram)
{
    // The simulator holds both sides of its pseudo-terminal; only the master side makes it the
    // mainframe rather than a competitor for the line.
    QProcess process;
    const QString device = start(process, {QStringLiteral("--fast")});
    ASSERT_TRUE(device.startsWith(QStringLiteral("/dev/"))) << device.toStdString();
    // Selects Chinese, the language of the refusal text compared below.
    g_english = 0;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    NullLinkUi ui;
    std::uint8_t buffer[kReceiveBufferSize] = {};
    EXPECT_TRUE(RunLinkOperation(LinkOperation::CheckLink, device, buffer, ui));
    // Runs on the same device right after the link check, so the first operation must have left
    // the line free again.
    EXPECT_TRUE(RunLinkOperation(LinkOperation::AcquireInput, device, buffer, ui));
    EXPECT_TRUE(sink.boxes.empty());
    {
        // Lives only in this inner block: while it holds the device the open must fail as busy,
        // and after the block the last open must succeed.
        DeviceHolder logger(device, DeviceHolder::Mode::Plain, "socat");
        ASSERT_TRUE(logger.holding());
        const PortOpenResult opened = TermiosSerialPort().open(device);
        EXPECT_EQ(opened.failure, PortFailure::Busy);
        // The text names the device, the program and its process number; the two arg() calls fill
        // %1 and then %2.
        EXPECT_EQ(opened.reason,
                  QString::fromUtf8("%1：正被 socat（进程 %2）使用。").arg(device).arg(logger.pid()));
    }
    EXPECT_TRUE(TermiosSerialPort().open(device));
    stop(process);
}

} // namespace
