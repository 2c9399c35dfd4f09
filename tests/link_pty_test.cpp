// The link against the simulated mainframe over a real pseudo-terminal, run the way the program
// runs it: on the link thread, with the GUI thread's event loop alive.
#include "link/LinkRunner.h"
#include "link/ui/PromptWindow.h"
#include "link/ui/QtLinkUi.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "platform/TermiosSerialPort.h"
#include "sim/PtyServer.h"
#include "tests/support/DeviceHolder.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnprivilegedPort.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <set>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Reads a 16-bit value with the low byte first, as the frames hold it: the bytes 0x98 0x3A give
// 0x3A98 = 15000. The caller must keep offset + 1 inside the buffer.
int word(const std::uint8_t *b, int offset)
{
    return b[offset] | (b[offset + 1] << 8);
}

// Remembers the last status text and whether a prompt was shown; boxes go to the message sink.
class WatchingUi : public NullLinkUi {
public:
    void setStatusText(const QString &text) override { status = text; }
    void showPrompt() override { ++prompts; }
    QString status;
    int prompts = 0;
};

// Runs a link operation against a simulator in the same process. The settings store, port
// override, serial port factory and language are global, so TearDown puts each of them back;
// otherwise later tests would use this fixture's store or map COM1 to a terminal that is gone.
class LinkOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_english = 1;
        setSettingsStore(&store);
    }
    void TearDown() override
    {
        setSerialPortFactory({});
        clearPortOverrides();
        setSettingsStore(nullptr);
        g_english = 0;
    }
    // Starts a simulator and maps "COM1" to it; read time-outs of the ports scaled by `scale`.
    std::unique_ptr<PtyServer> serve(SimOptions options, double scale = 1.0)
    {
        auto server = std::make_unique<PtyServer>(options);
        EXPECT_TRUE(server->start()) << server->error();
        // The path of the pseudo-terminal is asked for after start(), and the override then leads
        // "COM1" to it without touching the settings.
        setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server->slavePath()));
        // The scale is captured by value because the factory is called long after serve() has
        // returned.
        setSerialPortFactory([scale] { return std::make_unique<TermiosSerialPort>(scale); });
        // The caller owns the simulator and has to keep it for as long as it uses the line;
        // dropping the pointer destroys it.
        return server;
    }
    // Without pacing, and with a marker after 20 ms, a whole transaction takes a fraction of its
    // real time. Tests that need the true speed switch pacing on again.
    static SimOptions fast()
    {
        SimOptions o;
        o.paced = false;
        o.markerDelayMs = 20;
        return o;
    }

    // The order of these members matters: `scoped` holds a pointer to `sink` and, declared after
    // it, is destroyed before it.
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    std::uint8_t buffer[kReceiveBufferSize] = {};
};

// One simulator serves all five operations in turn, and each acquisition writes over the same
// buffer. The values of a frame must therefore be checked before the next operation starts.
TEST_F(LinkOverPty, AllFourTransactionsEndToEnd)
{
    auto server = serve(fast());
    WatchingUi ui;
    const QString com1 = QStringLiteral("COM1");

    ASSERT_TRUE(RunLinkOperation(LinkOperation::CheckLink, com1, buffer, ui));

    ASSERT_TRUE(RunLinkOperation(LinkOperation::AcquireInput, com1, buffer, ui));
    EXPECT_NEAR(word(buffer, 1024), 15000, 30) << "a 50 Hz period count";
    EXPECT_EQ(buffer[1028], 0xAA);
    EXPECT_EQ(ui.status, QStringLiteral("Ready"));

    ASSERT_TRUE(RunLinkOperation(LinkOperation::AcquireOutput, com1, buffer, ui));
    EXPECT_NEAR(word(buffer, 4808), 4500, 50) << "45 kHz";
    EXPECT_NEAR(word(buffer, 4800), 2548, 20) << "100 V lamp voltage";

    ASSERT_TRUE(RunLinkOperation(LinkOperation::AcquireStart, com1, buffer, ui));
    // 2048 is the zero level of the samples, so a curve's height is its distance from 2048.
    EXPECT_EQ(word(buffer, 0), 2048) << "nothing before switch-on";
    // Samples are two bytes wide, so sample 300 is at offset 600.
    EXPECT_GT(word(buffer, 2 * 300), 2048 + 200) << "the lamp burns after ignition";

    ASSERT_TRUE(RunLinkOperation(LinkOperation::AcquireInputStart, com1, buffer, ui));
    // Looks for the largest swing to either side of 2048 in the 525 words from byte 1050 on. The
    // last word starts at 1050 + 2 × 524 = 2098.
    int largest = 0;
    for (int i = 0; i < 525; ++i)
        largest = std::max(largest, std::abs(word(buffer, 1050 + 2 * i) - 2048));
    EXPECT_GT(largest, 800) << "an inrush of some amperes";

    // The count covers all five operations, so an unexpected prompt in any of them would show
    // here.
    EXPECT_EQ(ui.prompts, 2);
    EXPECT_TRUE(sink.boxes.empty());
    // Five operations and five command bytes: a hidden second attempt would make it six.
    EXPECT_EQ(server->commandsServed(), 5) << "one link check byte and one byte per transaction";
}

TEST_F(LinkOverPty, FaultsOfTheMainframe)
{
    struct Case {
        const char *name;
        SimFault fault;
        LinkOperation operation;
        bool ok;
        int english;
        const char *box; // nullptr: no box
    };
    const char *noAck =
        "Communication Failure! Please check:\n1.the communication cable,\n2.the mainframe,\n3.the communication port.";
    // In these cases a failed link check returns false without a box, while a failed acquisition
    // shows exactly one. The case where the data stops runs in Chinese, so the box is compared in
    // both languages.
    const Case cases[] = {
        {"answer only on the second try", SimFault::SecondTryAnswer, LinkOperation::CheckLink, true, 1,
         nullptr},
        {"silent", SimFault::NoAnswer, LinkOperation::CheckLink, false, 1, nullptr},
        {"wrong answer", SimFault::WrongAnswer, LinkOperation::CheckLink, false, 1, nullptr},
        {"no acknowledge", SimFault::NoAcknowledge, LinkOperation::AcquireOutput, false, 1, noAck},
        {"wrong acknowledge", SimFault::WrongAcknowledge, LinkOperation::AcquireInput, false, 1, noAck},
        {"data stops", SimFault::DataStops, LinkOperation::AcquireInput, false, 0,
         "通讯失败！请检查：\n1.通讯线是否连上，\n2.通讯主机是否开机， \n3.通讯口是否选对。"},
        {"noise before the markers", SimFault::NoiseBeforeMarkers, LinkOperation::AcquireInputStart, true, 1,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_english = c.english;
        // Every case has its own simulator, because the fault is part of the options given to its
        // constructor.
        SimOptions options = fast();
        options.fault = c.fault;
        // Short time-outs where the test waits for one to pass.
        auto server = serve(options, c.ok ? 1.0 : 0.02);
        RecordingMessageSink boxes;
        // A sink for this case alone lets the count of boxes start from zero each time.
        ScopedMessageSink s(&boxes);
        WatchingUi ui;
        EXPECT_EQ(RunLinkOperation(c.operation, QStringLiteral("COM1"), buffer, ui), c.ok);
        if (c.box) {
            // This has to be an ASSERT, since the next line reads the first box.
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(c.box));
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
}

TEST_F(LinkOverPty, PortIsExclusive)
{
    auto server = serve(fast());
    const QString path = QString::fromStdString(server->slavePath());
    TermiosSerialPort first, second;
    // The first port is opened by its mapped name and the second by the device path. Both lead to
    // the same terminal, so the lock must belong to the device and not to the name.
    ASSERT_TRUE(first.open(QStringLiteral("COM1")));
    const PortOpenResult again = second.open(path);
    EXPECT_EQ(again.failure, PortFailure::Busy) << "the same device, a second time";

    // The link check finds the port taken and says so.
    WatchingUi ui;
    EXPECT_FALSE(RunLinkOperation(LinkOperation::CheckLink, QStringLiteral("COM1"), buffer, ui));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text,
              QStringLiteral("The port maybe in use!\nPlease select another\n%1: in use by another program.")
                  .arg(path));

    first.close();
    // Success here shows that close() gives up the lock as well as the descriptor.
    EXPECT_TRUE(second.open(path));
    LineSettings line;
    ASSERT_TRUE(second.readLineSettings(line));
    ASSERT_TRUE(second.writeLineSettings({19200, 8, 'N', 1}));
    // The settings are read back from the device after the write, so the values compared below are
    // those the line really has.
    ASSERT_TRUE(second.readLineSettings(line));
    EXPECT_EQ(line.baudRate, 19200);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.parity, 'N');
    EXPECT_EQ(line.stopBits, 1);
    const PortOpenResult missing = TermiosSerialPort().open(QStringLiteral("/dev/no-such-port"));
    EXPECT_EQ(missing.failure, PortFailure::NoSuchDevice) << "the port must exist";
}

TEST_F(LinkOverPty, ReadTimeOutsAndAVanishingDevice)
{
    SimOptions options = fast();
    // A mainframe that says nothing leaves the time-out as the one way for the read to end.
    options.fault = SimFault::NoAnswer;
    auto server = serve(options);
    TermiosSerialPort port;
    ASSERT_TRUE(port.open(QStringLiteral("COM1")));
    // For one byte the wait is 1 + 50 = 51 ms. The lower bound of 45 allows for timer rounding and
    // the upper one of 300 for a busy machine.
    port.setReadTimeouts({50, 1, 50});
    std::uint8_t b = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(port.readByte(&b), 0);
    EXPECT_GE(t.elapsed(), 45);
    EXPECT_LT(t.elapsed(), 300) << "one byte: multiplier + constant";

    // The adapter disappears in the middle of a wait: the read ends as a time-out.
    port.setReadTimeouts({10000, 5, 400});
    // readByte() blocks this thread, so the simulator is stopped from a second one, 50 ms into a
    // wait of 5 + 400 = 405 ms.
    std::thread pull([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server->stop();
    });
    t.restart();
    EXPECT_EQ(port.readByte(&b), 0);
    // Joined before the server is touched again; a std::thread destroyed while still joinable
    // would end the whole program.
    pull.join();
    EXPECT_LT(t.elapsed(), 2000);
    // Later reads on the dead line wait out their time-out without spinning on the hang-up;
    // writes neither hang nor crash.
    port.setReadTimeouts({0, 1, 100});
    t.restart();
    // std::clock() counts processor time, not elapsed time. A loop that kept waking on the hang-up
    // would use up most of the 100 ms wait, while a sleeping one stays far below the limit of 50
    // ms.
    const std::clock_t cpu = std::clock();
    EXPECT_EQ(port.readByte(&b), 0);
    EXPECT_GE(t.elapsed(), 90);
    EXPECT_LT(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0.05) << "waited, not spun";
    // The result is not checked: what counts is that the call comes back on a line whose other end
    // is gone.
    port.writeByte(0xA5);
    port.close();
}

TEST_F(LinkOverPty, WhatIsNoLineIsNeverOpenedAsAPort)
{
    // A mistyped mapping, or a stored port name that is a path, must not get command bytes
    // written into a document, a folder, a pipe or a device of another kind.
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString dir = temporary.path();
    const QString file = dir + QStringLiteral("/not-a-port.vlk");
    const QString fifo = dir + QStringLiteral("/not-a-port.fifo");
    ASSERT_TRUE(testsupport::writeFile(file, "Z_^ a document"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // The last entry is a character device just as a serial line is, so the file type alone cannot
    // turn it away. The expected reason differs for each kind, which shows that the kinds are told
    // apart.
    const struct {
        QString path;
        const char *reason;
    } cases[] = {
        {file, "%1: a file, not a serial device."},
        {fifo, "%1: a pipe (FIFO), not a serial device."},
        {dir, "%1: a folder, not a serial device."},
        {QStringLiteral("/dev/null"), "%1: a device that is no serial line."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TermiosSerialPort port;
        const PortOpenResult opened = port.open(c.path);
        EXPECT_EQ(opened.failure, PortFailure::NotASerialDevice);
        EXPECT_EQ(opened.reason, QString::fromUtf8(c.reason).arg(c.path));
        EXPECT_FALSE(port.isOpen());
        // A port that failed to open must also refuse to write, as the caller might go on
        // regardless.
        EXPECT_FALSE(port.writeByte(0xA5));
    }
    // Comparing the whole content also shows that opening did not truncate the file.
    EXPECT_EQ(testsupport::readFile(file), QByteArray("Z_^ a document")) << "not a byte written";
}

TEST_F(LinkOverPty, AnotherProgramOnTheLineMakesItBusy)
{
    auto server = serve(fast());
    const QString path = QString::fromStdString(server->slavePath());
    // The holder takes the line in three ways, from no lock at all to an advisory lock. The result
    // must be Busy with the same reason for all of them, so a user of the line that sets no lock
    // has to be found too.
    const struct {
        const char *name;
        DeviceHolder::Mode mode;
    } cases[] = {
        {"without a lock", DeviceHolder::Mode::Plain},
        {"exclusive", DeviceHolder::Mode::Exclusive},
        {"with an advisory lock", DeviceHolder::Mode::Flock},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            DeviceHolder holder(path, c.mode, "minicom");
            // If the holder did not have the line yet, the open below would succeed and the test
            // would blame the port for it.
            ASSERT_TRUE(holder.holding());
            TermiosSerialPort port;
            const PortOpenResult opened = port.open(path);
            EXPECT_EQ(opened.failure, PortFailure::Busy);
            EXPECT_EQ(opened.reason,
                      QStringLiteral("%1: in use by minicom (process %2).").arg(path).arg(holder.pid()));
            EXPECT_FALSE(port.isOpen());
        }
        // Once the other program has let go, the line is ours.
        WatchingUi ui;
        // The holder's scope has ended, so the same line must now serve a complete link check with
        // no trace of the earlier refusal.
        EXPECT_TRUE(RunLinkOperation(LinkOperation::CheckLink, QStringLiteral("COM1"), buffer, ui));
    }
    EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(LinkOverPty, LockFilesOfTerminalPrograms)
{
    auto server = serve(fast());
    const QString path = QString::fromStdString(server->slavePath());
    // For /dev/pts/7 this is "7". The lock may then be named LCK..7 after the device or LCK..pts_7
    // after its path below /dev, and both have to be found.
    const QString base = QFileInfo(path).fileName();
    // /var/lock is often a symbolic link. The expected message names the lock file by its resolved
    // path, so the link is followed here.
    const QString lockFolder = QFileInfo(QStringLiteral("/var/lock")).canonicalFilePath();
    // An idle process that does not touch the line: the lock file alone can make the port busy.
    DeviceHolder other(QString(), DeviceHolder::Mode::Idle, "cu");
    // A process that lived and went: its id is free now (ids are not reused that soon).
    pid_t gone = ::fork();
    // The child leaves through _exit(), so it does not run the test program's exit handlers or
    // flush its buffers a second time. Waiting for it then clears the zombie, which would still
    // count as an existing process.
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // The text form is the number set right in ten columns plus a line feed: 1234 becomes six
    // spaces, "1234" and the line feed, 11 bytes in all.
    const auto ascii = [](long pid) {
        return QByteArray::number(qlonglong(pid)).rightJustified(10, ' ') + '\n';
    };
    // The binary form is the bare int in the machine's own byte order, so a reader has to tell it
    // from text by its content or length.
    const auto binary = [](long pid) {
        const int value = int(pid);
        return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
    };
    // A lock counts when it names a living process other than this one. A process that has ended,
    // this program's own id and unreadable content all leave the port free to open.
    const struct {
        const char *name;
        QString lockName;
        QByteArray content;
        bool busy;
    } cases[] = {
        {"the device's name", QStringLiteral("LCK..") + base, ascii(other.pid()), true},
        {"the path below /dev", QStringLiteral("LCK..pts_") + base, ascii(other.pid()), true},
        {"a binary process id", QStringLiteral("LCK..") + base, binary(other.pid()), true},
        {"a stale lock", QStringLiteral("LCK..") + base, ascii(gone), false},
        {"a lock of this program", QStringLiteral("LCK..") + base, ascii(::getpid()), false},
        {"garbage", QStringLiteral("LCK..") + base, QByteArray("pid?"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString lock = lockFolder + '/' + c.lockName;
        if (!testsupport::writeFile(lock, c.content)) {
            GTEST_SKIP() << "cannot write lock files in " << lockFolder.toStdString();
        }
        TermiosSerialPort port;
        const PortOpenResult opened = port.open(path);
        // Removed right after the attempt, so the next case finds no lock but its own.
        QFile::remove(lock);
        EXPECT_EQ(opened.failure, c.busy ? PortFailure::Busy : PortFailure::None);
        if (c.busy) {
            EXPECT_EQ(
                opened.reason,
                QStringLiteral("%1: locked by cu (process %2, %3).").arg(path).arg(other.pid()).arg(lock));
        }
    }
}

TEST_F(LinkOverPty, PermissionDeniedSaysWhatWouldHelp)
{
    // Changing the owner of the device and opening it as someone else both need root, and root
    // itself would pass any permission check.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to open the line as another user";
    const group *dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    auto server = serve(fast());
    const QString path = QString::fromStdString(server->slavePath());
    const QByteArray node = QFile::encodeName(path);
    // The advice depends on what membership would change. With mode 0660 and the group dialout,
    // joining the group gives access; with 0600 the group has no rights, and with group 0 joining
    // root's group is not suggested.
    const struct {
        const char *name;
        gid_t group;
        mode_t mode;
        const char *reason;
    } cases[] = {
        {"the group may use it", dialout->gr_gid, 0660,
         "%1: permission denied. Join the group \"dialout\" (sudo usermod -aG dialout $USER) and log in again."},
        {"only its owner may", dialout->gr_gid, 0600,
         "%1: permission denied. Only the administrator can give you access to it."},
        {"it belongs to root's group", 0, 0660,
         "%1: permission denied. Only the administrator can give you access to it."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chown(node.constData(), 0, c.group), 0);
        ASSERT_EQ(::chmod(node.constData(), c.mode), 0);
        // Opens the line without root's rights; a plain port in this process would get past the
        // modes set above.
        UnprivilegedPort port;
        const PortOpenResult opened = port.open(path);
        EXPECT_EQ(opened.failure, PortFailure::PermissionDenied);
        EXPECT_EQ(opened.reason, QString::fromUtf8(c.reason).arg(path));
        EXPECT_FALSE(port.isOpen());
    }
}

TEST_F(LinkOverPty, EveryByteValuePassesUntouched)
{
    // A line left in cooked mode by another program: line editing, echo, CR translation, XON/XOFF
    // and signal characters would all corrupt a binary frame.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The slave side can be opened only after grantpt() and unlockpt(), in this order.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString path = QString::fromLocal8Bit(::ptsname(master));
    {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test program.
        // The master stays open to the end, which keeps the pair alive after this descriptor is
        // closed.
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        termios t{};
        ASSERT_EQ(::tcgetattr(slave, &t), 0);
        // Each flag would damage certain bytes on the way in: ICRNL turns 0x0D into 0x0A, IXON
        // swallows 0x11 and 0x13, and ISTRIP clears the top bit, so 0xAA would arrive as 0x2A.
        t.c_iflag |= ICRNL | IXON | IXOFF | ISTRIP;
        // On the way out ONLCR would turn 0x0A into the two bytes 0x0D 0x0A.
        t.c_oflag |= OPOST | ONLCR;
        // ICANON would hold bytes back until a line ends, ECHO would send them back to the master,
        // and ISIG would turn 0x03 into a signal.
        t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &t), 0);
        ::close(slave);
    }
    TermiosSerialPort port;
    ASSERT_TRUE(port.open(path));
    ASSERT_TRUE(port.writeLineSettings({19200, 8, 'N', 1}));
    port.setReadTimeouts({0, 5, 500});

    std::uint8_t all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = std::uint8_t(i);
    // All 256 bytes fit into the terminal's own buffer, so the write finishes before anyone reads.
    ASSERT_EQ(::write(master, all, sizeof all), ssize_t(sizeof all));
    for (int i = 0; i < 256; ++i) {
        std::uint8_t b = 0;
        // ASSERT ends the test at the first byte that is missing. Otherwise each later read could
        // wait out its 5 + 500 = 505 ms.
        ASSERT_EQ(port.readByte(&b), 1) << "byte " << i;
        EXPECT_EQ(b, i);
    }
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(port.writeByte(std::uint8_t(i)));
    // Twice the expected size, so that echoed bytes or added carriage returns are counted and not
    // cut off.
    std::uint8_t back[512];
    std::size_t got = 0;
    QElapsedTimer t;
    t.start();
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // The loop goes on for its full 500 ms even after 256 bytes, because surplus bytes can be
    // noticed only by waiting for them. The master no longer blocks, so an empty read leads to the
    // short sleep.
    while (got < sizeof back && t.elapsed() < 500) {
        const ssize_t n = ::read(master, back + got, sizeof back - got);
        if (n > 0)
            got += std::size_t(n);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(got, 256u) << "no echo, no added carriage returns";
    EXPECT_TRUE(std::equal(all, all + 256, back));
    port.close();
    ::close(master);
}

// Counts the events of some types that reach an object (after the application's filters).
class Arrivals : public QObject {
public:
    explicit Arrivals(std::initializer_list<QEvent::Type> types) : types(types) {}
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (std::find(types.begin(), types.end(), event->type()) != types.end())
            ++count;
        // Returning false passes the event on, so counting does not change what the object does
        // with it.
        return false;
    }

private:
    std::vector<QEvent::Type> types;
};

// Adds a real main window to the simulated line. The button counts its clicks, which shows whether
// input sent to the window during a transaction got through.
class LinkWindow : public LinkOverPty {
protected:
    void SetUp() override
    {
        // The base class comes first: it sets the language and the store before any widget is
        // made.
        LinkOverPty::SetUp();
        frame.resize(800, 600);
        view = new QWidget(&frame);
        button = new QPushButton(QStringLiteral("F3"), view);
        button->setGeometry(10, 10, 80, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        frame.setCentralWidget(view);
        progress = new QProgressBar(&frame);
        progress->hide();
        frame.statusBar()->showMessage(QStringLiteral("Ready"));
        frame.show();
        QApplication::processEvents();
    }

    QMainWindow frame;
    QWidget *view = nullptr;
    QPushButton *button = nullptr;
    QProgressBar *progress = nullptr;
    int clicks = 0;
};

TEST_F(LinkWindow, WindowStaysAliveAndOtherCommandsWait)
{
    SimOptions options = fast();
    options.paced = true; // about 2.5 s for the output frame
    auto server = serve(options);
    QtLinkUi ui(view, frame.statusBar(), progress);

    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    // A set keeps each position once, so its size tells how many different places of the bar were
    // seen.
    std::set<int> positions; // of the bar, as the window showed it while the frame came in
    bool busySeen = false, secondRefused = false, closeRefused = false, progressSeen = false,
         shortcutsHeld = true;
    QString statusAfterTip;
    Arrivals arrivals{QEvent::StatusTip, QEvent::DragEnter};
    view->setAcceptDrops(true);
    view->installEventFilter(&arrivals);
    QMimeData document;
    document.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/other.vlk"))});
    // Sends one event of each type that `arrivals` counts. It runs once during the transfer, where
    // neither may reach the view, and once afterwards, where both must.
    const auto dragAndTip = [&] {
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &document, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        QStatusTipEvent tip(QStringLiteral("Open an existing document"));
        QApplication::sendEvent(view, &tip);
    };
    QTimer tick;
    tick.setInterval(5);
    // Runs on the GUI thread from the event loop that is alive inside RunLinkOperation().
    // `longest` keeps the widest gap between two ticks, which is the longest time the window stood
    // still.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (linkBusy() && progress->isVisible())
            positions.insert(progress->value());
        // Once the frame is coming in (how soon depends on the machine's load), not at a fixed tick.
        if (!progressSeen && progress->isVisible()) {
            busySeen = linkBusy();
            progressSeen = true;
            // Called from within the first operation, on the same thread. It must return false
            // straight away, since waiting for the link here would block the very loop the first
            // one relies on.
            secondRefused = !RunLinkOperation(LinkOperation::CheckLink, QStringLiteral("COM1"), buffer, ui);
            // A click on the main window and an attempt to close it.
            const QPoint centre = button->rect().center();
            // sendEvent() passes through the application's event filters like real input, so the
            // events are held back in the same place. Calling click() on the button would go
            // around them.
            QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(button, &press);
            QApplication::sendEvent(button, &release);
            closeRefused = !frame.close();
            // An accepted shortcut check keeps F3 and the menu keys from firing their commands.
            for (QObject *target :
                 {static_cast<QObject *>(button), static_cast<QObject *>(frame.windowHandle())}) {
                // Qt sends this event before it looks for a matching shortcut; if it is accepted,
                // the key is not treated as one. It is tried on the button and on the native
                // window, as a key press can meet a handler at either.
                QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_F3, Qt::NoModifier);
                // Starts the event as ignored, so that isAccepted() can be true only if a handler
                // accepted it.
                over.ignore();
                QApplication::sendEvent(target, &over);
                shortcutsHeld = shortcutsHeld && over.isAccepted();
            }
            // A fly-by prompt and a dropped document are held back too.
            dragAndTip();
            statusAfterTip = frame.statusBar()->currentMessage();
        }
    });
    clock.start();
    tick.start();
    const bool ok = RunLinkOperation(LinkOperation::AcquireOutput, QStringLiteral("COM1"), buffer, ui);
    tick.stop();
    const qint64 elapsed = clock.elapsed();
    EXPECT_TRUE(ok);
    // At 19200 baud a byte with its start and stop bit takes ten bits, which makes 1920 bytes a
    // second. The roughly 4800 bytes of an output frame so need about 2.5 s, and 2400 ms leaves a
    // little room.
    EXPECT_GE(elapsed, 2400) << "paced at 19200 baud";
    // A window that waited for the link would have been still for the whole transfer and seen
    // the bar at one place at most; how smoothly it ran depends on the machine's load.
    EXPECT_GE(positions.size(), 3u) << "the bar moved on screen while the frame came in";
    // A blocked window would leave one gap about as long as the transfer, say 2500 of 2500 ms,
    // well over half. Short delays on a loaded machine stay under it.
    EXPECT_LT(longest, elapsed / 2) << "the event loop kept running";
    EXPECT_TRUE(busySeen);
    EXPECT_TRUE(progressSeen);
    EXPECT_TRUE(secondRefused);
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(shortcutsHeld);
    EXPECT_EQ(statusAfterTip, QStringLiteral("Communicating..."));
    EXPECT_EQ(arrivals.count, 0);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(linkBusy());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));

    // Afterwards the window takes input again.
    button->click();
    EXPECT_EQ(clicks, 1);
    dragAndTip();
    // One drag and one status tip: the filter has been lifted, and nothing held back earlier was
    // delivered late.
    EXPECT_EQ(arrivals.count, 2);
}

// A quit has to end an operation in either kind of wait, for a marker or for an acknowledge,
// without a box and with the window put back in order.
TEST_F(LinkWindow, ApplicationQuitsDuringATransaction)
{
    struct Case {
        const char *name;
        SimFault fault;
        LinkOperation operation;
    };
    const Case cases[] = {
        {"waiting for a marker that never comes", SimFault::MarkerNeverComes, LinkOperation::AcquireStart},
        {"waiting for an acknowledge", SimFault::NoAcknowledge, LinkOperation::AcquireOutput},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimOptions options = fast();
        options.fault = c.fault;
        auto server = serve(options);
        QtLinkUi ui(view, frame.statusBar(), progress);
        // The quit comes once the operation waits: the prompt is up, or the command went out.
        QElapsedTimer t;
        const testsupport::WhenReady waiting(
            [&] {
                // A start test shows its prompt while it waits for the marker. The output test has
                // no prompt, so there the visible bar is the sign that the wait has begun.
                return c.fault == SimFault::MarkerNeverComes ? ui.promptWindow() != nullptr
                                                             : progress->isVisible();
            },
            [&] {
                // Timed from the quit itself, so the time needed to reach the wait does not count
                // against the limit.
                t.start();
                QCoreApplication::exit(0);
            },
            [] { QCoreApplication::exit(0); });
        EXPECT_FALSE(RunLinkOperation(c.operation, QStringLiteral("COM1"), buffer, ui));
        // Must come before the time check: if the quit was never sent, the timer was not started
        // and its value means nothing.
        ASSERT_TRUE(waiting.acted()) << "the operation never got to its wait";
        EXPECT_LT(t.elapsed(), 3000) << "the operation was stopped, not waited for";
        EXPECT_FALSE(linkBusy());
        EXPECT_TRUE(sink.boxes.empty()) << "no box for a program that is going away";
        EXPECT_EQ(ui.promptWindow(), nullptr);
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));
        // Let the quit request run its course, so later event loops of this program run again.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QApplication::exec();
    }
    // After two interrupted operations a new one has to work, so neither the busy state nor a quit
    // request may be left behind.
    auto server = serve(fast());
    WatchingUi ui;
    EXPECT_TRUE(RunLinkOperation(LinkOperation::CheckLink, QStringLiteral("COM1"), buffer, ui));
}

TEST_F(LinkWindow, OperatorCancelsAMarkerThatNeverComes)
{
    // Runs in both languages because the status text has to return to "Ready" in the language in
    // force. Ending with 0 also leaves the language as TearDown would.
    for (int english : {1, 0}) {
        SCOPED_TRACE(english);
        g_english = english;
        SimOptions options = fast();
        options.fault = SimFault::MarkerNeverComes;
        auto server = serve(options);
        QtLinkUi ui(view, frame.statusBar(), progress);
        QElapsedTimer t;
        // The operator presses Cancel once the prompt is there, however long the line took to
        // get that far; a prompt that never comes ends the wait as a failure.
        const testsupport::WhenReady press(
            [&] { return ui.promptWindow() && ui.promptWindow()->isVisible(); },
            [&] {
                // A real click: the held-back input of the main window must still reach the prompt.
                QPushButton *cancel = ui.promptWindow()->cancelButton();
                const QPoint centre = cancel->rect().center();
                QMouseEvent down(QEvent::MouseButtonPress, centre, cancel->mapToGlobal(centre),
                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QMouseEvent up(QEvent::MouseButtonRelease, centre, cancel->mapToGlobal(centre),
                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                t.start();
                QApplication::sendEvent(cancel, &down);
                QApplication::sendEvent(cancel, &up);
            },
            [&] { ui.requestCancel(); });
        EXPECT_FALSE(RunLinkOperation(LinkOperation::AcquireStart, QStringLiteral("COM1"), buffer, ui));
        // Checked first because a wait that ran out also ends the operation with false, through
        // requestCancel(), and would otherwise look like a working click.
        ASSERT_TRUE(press.acted()) << "no prompt to cancel";
        EXPECT_LT(t.elapsed(), 3000) << "the click ended the wait";
        EXPECT_EQ(ui.promptWindow(), nullptr);
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(frame.statusBar()->currentMessage(),
                  english ? QStringLiteral("Ready") : QStringLiteral("就绪"));
        EXPECT_TRUE(sink.boxes.empty());
        // A cancel must not be taken for a failed attempt and repeated, which would send the
        // command byte a second time.
        EXPECT_EQ(server->commandsServed(), 1) << "no second attempt";
    }
}

// The operator presses Esc while the mainframe acknowledges a start test, just before the
// prompt shows.
class EscBeforePromptUi : public QtLinkUi {
public:
    using QtLinkUi::QtLinkUi;
    // Setting the text comes just before the prompt is shown, so this override is the place to
    // press Esc while no prompt window exists. The base class stores the text first, and the
    // operation then carries on as usual.
    void setPromptText(const QString &text) override
    {
        QtLinkUi::setPromptText(text);
        // The first call alone sends the key, but every call is counted. The test's check for
        // exactly 1 thus also shows that the prompt was not prepared a second time.
        if (pressed++ == 0) {
            clock.start();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(target, &esc);
        }
    }
    // Receives the Esc. It is the view and not a prompt button, so the key takes the path of input
    // that the link holds back. The test must set it before running an operation.
    QWidget *target = nullptr;
    int pressed = 0;
    QElapsedTimer clock;
};

TEST_F(LinkWindow, EscJustBeforeThePromptEndsTheStartTest)
{
    SimOptions options = fast();
    options.fault = SimFault::MarkerNeverComes;
    auto server = serve(options);
    EscBeforePromptUi ui(view, frame.statusBar(), progress);
    ui.target = view;
    // A lost Esc leaves the test waiting for the lamp switching; the bound ends it then.
    QTimer::singleShot(testsupport::kConditionBoundMs, [&] { ui.requestCancel(); });
    EXPECT_FALSE(RunLinkOperation(LinkOperation::AcquireStart, QStringLiteral("COM1"), buffer, ui));
    // Shows that the key was sent, and with it that the clock read next has been started.
    ASSERT_EQ(ui.pressed, 1);
    // The operation returns false whether the Esc or the bound ended it, so the time since the key
    // press is what tells them apart.
    EXPECT_LT(ui.clock.elapsed(), 3000) << "the Esc ended the test";
    EXPECT_EQ(ui.promptWindow(), nullptr);
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_EQ(server->commandsServed(), 1) << "no second attempt";
}

} // namespace
