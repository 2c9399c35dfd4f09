// What the operator meets when the line or the port fails: the program with its calibration
// files, COM1 given on the command line, against the simulated mainframe over a real
// pseudo-terminal or a path that is no port at all. Each case checks the boxes, that the port
// was closed, that the record and the document did not change, that the program wrote the
// command bytes the sequence allows and no more, and that nothing waited longer than the
// time-outs (shortened by the ports' time scale).
#include "analysis/InputAnalyzer.h"
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "link/LinkRunner.h"
#include "link/ui/PortDevicesDialog.h"
#include "link/ui/PromptWindow.h"
#include "link/ui/QtLinkUi.h"
#include "pages/ui/CVelkView.h"
#include "platform/MessageSink.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "platform/TermiosSerialPort.h"
#include "record/DocumentFile.h"
#include "sim/EmbeddedSimulator.h"
#include "sim/PtyServer.h"
#include "tests/support/DeviceHolder.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnprivilegedPort.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read time-outs of the test ports: a twentieth of the real ones (the link check's 51 ms stay).
constexpr double kScale = 0.05;
constexpr double kLinkReadMs = 51;
constexpr double kAcquireReadMs = (10000 + 5) * kScale;
// What a loaded machine may add to a case, whatever it waits for.
constexpr double kSlackMs = 2000;

// Command bytes the program wrote to the line, counted at its port. The simulator's own count
// can fall short: the close flushes what the pseudo-terminal has not yet handed over, and on a
// loaded machine the last byte of a sequence that ends at once (a wrong acknowledge) may still be
// there.
std::atomic<int> g_bytesWritten{0};

template <typename Port>
class CountingPort : public Port {
public:
    using Port::Port;
    bool writeByte(std::uint8_t byte) override
    {
        const bool written = Port::writeByte(byte);
        if (written)
            ++g_bytesWritten;
        return written;
    }
};

// Counts the prompt windows shown, however briefly: the prompt of a start test whose markers
// come at once may come and go between two ticks of a timer.
class PromptShows : public QObject {
public:
    PromptShows() { qApp->installEventFilter(this); }
    ~PromptShows() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<PromptWindow *>(watched))
            ++count;
        return false;
    }
};

// Descriptors of this process on the file (device, folder ...) with this identity.
int descriptorsOn(dev_t device, ino_t inode)
{
    int count = 0;
    DIR *fds = ::opendir("/proc/self/fd");
    while (dirent *entry = fds ? ::readdir(fds) : nullptr) {
        struct stat st {};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        if (entry->d_name[0] != '.' && ::stat(path.c_str(), &st) == 0 && st.st_dev == device &&
            st.st_ino == inode)
            ++count;
    }
    if (fds)
        ::closedir(fds);
    return count;
}

enum class Setup {
    Mainframe, // the simulated mainframe, with the case's fault
    Locked,    // the mainframe, and a lock file of another live program naming its line
    Exclusive, // the mainframe, and another program holding its line with TIOCEXCL
    Held,      // the mainframe, and another program holding its line without any lock
    Forbidden, // the mainframe on a line that only the group "dialout" may open
    Missing,   // a device that does not exist
    File,      // a document where the device should be
    Folder,    // a folder
    Fifo,      // a named pipe
    DevNull,   // /dev/null
};

enum class Action {
    InputTest,   // F3: the link check, then the input acquisition
    StartTest,   // the start acquisition with the frame's prompt
    CancelStart, // the same, and the operator presses Cancel on the prompt
};

// What a case's expectations need of the running case.
struct Context {
    QString device;
    long holder = 0;
    QString lockFile;
};

struct Case {
    const char *scenario;
    int english;
    Setup setup;
    SimFault fault;
    int stopAfter;
    Action action;
    bool succeeds;
    int commandBytes; // command bytes the program may write to the line
    double waitMs;    // the time-outs the sequence waits out
    std::function<QStringList(const Context &)> boxes;
};

QString zh(const char *text)
{
    return QString::fromUtf8(text);
}

QString portBoxZh(const QString &reason)
{
    return zh("通讯口可能已被其它设备使用!\n请选择其它端口！\n") + reason;
}

const char *kLinkFailureZh = "主机未连通!请检查通讯口、通讯线和主机电源.";
const char *kLinkFailureEn =
    "Can't get touch with Orvalt mainframe! Please Check:\n1.The power supply of Orvalt "
    "mainframe ;\n2.The linking of communication cable.";
const char *kNoAcknowledgeZh =
    "通讯失败！请检查：\n1.通讯线是否连上，\n2.通讯主机是否开机，\n3.通讯口是否选对。";
const char *kDataTimeoutZh =
    "通讯失败！请检查：\n1.通讯线是否连上，\n2.通讯主机是否开机， \n3.通讯口是否选对。";

// Fills the record as a finished input test would, so that a change of any field shows.
void fillRecord(TestRecord &r)
{
    r.sectionFlags = SectionInput;
    r.Vrms = 229.5f;
    r.Arms = 0.4375f;
    r.Power = 99.25f;
    r.Freq = 50.0f;
    for (int i = 0; i < 256; ++i) {
        r.inputVoltageWave[i] = float(i) * 1.5f;
        r.inputCurrentWave[i] = float(i) / 256.0f;
    }
    for (int i = 0; i < 41; ++i)
        r.inputCurrentHarmonics[i] = float(i) / 7.0f;
}

class SerialFaults : public ::testing::Test {
protected:
    void TearDown() override
    {
        setSerialPortFactory(nullptr);
        clearPortOverrides();
    }
    QTemporaryDir temporary;
};

TEST_F(SerialFaults, EveryFailureOfLineOrPortIsReportedAndChangesNothing)
{
    ASSERT_TRUE(temporary.isValid());
    const QString missing = temporary.filePath(QStringLiteral("ttyUSB9"));
    const QString file = temporary.filePath(QStringLiteral("results.vlk"));
    const QString folder = temporary.filePath(QStringLiteral("ports"));
    const QString fifo = temporary.filePath(QStringLiteral("line.fifo"));
    ASSERT_TRUE(testsupport::writeFile(file, "Z_^ a document"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString lockFolder = QFileInfo(QStringLiteral("/var/lock")).canonicalFilePath();

    const auto linkFailure = [](const QString &portBox) { return QStringList{portBox, zh(kLinkFailureZh)}; };
    const auto none = [](const Context &) { return QStringList{}; };
    // clang-format off
    const Case cases[] = {
        {"silent mainframe", 0, Setup::Mainframe, SimFault::NoAnswer, 0, Action::InputTest, false, 2,
         2 * kLinkReadMs, [](const Context &) { return QStringList{zh(kLinkFailureZh)}; }},
        {"wrong link answer", 1, Setup::Mainframe, SimFault::WrongAnswer, 0, Action::InputTest, false, 2,
         0, [](const Context &) { return QStringList{QString::fromUtf8(kLinkFailureEn)}; }},
        {"answer only on the second try", 0, Setup::Mainframe, SimFault::SecondTryAnswer, 0, Action::InputTest,
         true, 3, kLinkReadMs, none},
        {"no acknowledge", 0, Setup::Mainframe, SimFault::NoAcknowledge, 0, Action::InputTest, false, 3,
         2 * kAcquireReadMs, [](const Context &) { return QStringList{zh(kNoAcknowledgeZh)}; }},
        {"wrong acknowledge", 0, Setup::Mainframe, SimFault::WrongAcknowledge, 0, Action::InputTest, false, 3,
         0, [](const Context &) { return QStringList{zh(kNoAcknowledgeZh)}; }},
        {"data stopping after 1000 bytes", 0, Setup::Mainframe, SimFault::DataStops, 1000, Action::InputTest,
         false, 3, 2 * kAcquireReadMs, [](const Context &) { return QStringList{zh(kDataTimeoutZh)}; }},
        // The second command byte finds the line gone; its acknowledge is then waited for in vain.
        {"device removed after 500 data bytes", 0, Setup::Mainframe, SimFault::DeviceRemoved, 500,
         Action::InputTest, false, 2, 2 * kAcquireReadMs,
         [](const Context &) { return QStringList{QStringLiteral("Can't Write "), zh(kNoAcknowledgeZh)}; }},
        {"noise before the start markers", 0, Setup::Mainframe, SimFault::NoiseBeforeMarkers, 0,
         Action::StartTest, true, 1, 0, none},
        {"a marker that never comes, Cancel", 0, Setup::Mainframe, SimFault::MarkerNeverComes, 0,
         Action::CancelStart, false, 1, 0, none},
        {"port locked by another program", 0, Setup::Locked, SimFault::None, 0, Action::InputTest, false, 0, 0,
         [&](const Context &c) {
             return linkFailure(portBoxZh(zh("%1：已被 bench-holder（进程 %2）锁定（%3）。")
                                              .arg(c.device, QString::number(c.holder), c.lockFile)));
         }},
        {"port held exclusively by another program", 0, Setup::Exclusive, SimFault::None, 0, Action::InputTest,
         false, 0, 0,
         [&](const Context &c) {
             return linkFailure(portBoxZh(zh("%1：正被 bench-holder（进程 %2）使用。")
                                              .arg(c.device, QString::number(c.holder))));
         }},
        {"port held without a lock", 1, Setup::Held, SimFault::None, 0, Action::InputTest, false, 0, 0,
         [](const Context &c) {
             return QStringList{QStringLiteral("The port maybe in use!\nPlease select another\n%1: in use by "
                                               "bench-holder (process %2).")
                                    .arg(c.device, QString::number(c.holder)),
                                QString::fromUtf8(kLinkFailureEn)};
         }},
        {"permission denied", 0, Setup::Forbidden, SimFault::None, 0, Action::InputTest, false, 0, 0,
         [&](const Context &c) {
             return linkFailure(portBoxZh(
                 zh("%1：没有权限。请加入用户组“dialout”（sudo usermod -aG dialout $USER）后重新登录。").arg(c.device)));
         }},
        {"no such device", 1, Setup::Missing, SimFault::None, 0, Action::InputTest, false, 0, 0,
         [](const Context &c) {
             return QStringList{QStringLiteral("The port maybe in use!\nPlease select another\n%1: no such device. "
                                               "Check the cable and the adapter, or choose another device in the "
                                               "port menu's Devices dialog.")
                                    .arg(c.device),
                                QString::fromUtf8(kLinkFailureEn)};
         }},
        {"a file", 0, Setup::File, SimFault::None, 0, Action::InputTest, false, 0, 0,
         [&](const Context &c) { return linkFailure(portBoxZh(zh("%1：是文件，不是串口设备。").arg(c.device))); }},
        {"a folder", 0, Setup::Folder, SimFault::None, 0, Action::InputTest, false, 0, 0,
         [&](const Context &c) { return linkFailure(portBoxZh(zh("%1：是文件夹，不是串口设备。").arg(c.device))); }},
        {"a FIFO", 0, Setup::Fifo, SimFault::None, 0, Action::InputTest, false, 0, 0,
         [&](const Context &c) {
             return linkFailure(portBoxZh(zh("%1：是管道（FIFO），不是串口设备。").arg(c.device)));
         }},
        {"/dev/null", 1, Setup::DevNull, SimFault::None, 0, Action::InputTest, false, 0, 0,
         [](const Context &c) {
             return QStringList{QStringLiteral("The port maybe in use!\nPlease select another\n%1: a device that is "
                                               "no serial line.")
                                    .arg(c.device),
                                QString::fromUtf8(kLinkFailureEn)};
         }},
    };
    // clang-format on

    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        if (c.setup == Setup::Forbidden && ::geteuid() != 0) {
            std::printf("[ SKIPPED ] %s: needs root to open the line as another user\n", c.scenario);
            continue;
        }
        std::unique_ptr<PtyServer> server;
        Context context;
        switch (c.setup) {
        case Setup::Missing: context.device = missing; break;
        case Setup::File: context.device = file; break;
        case Setup::Folder: context.device = folder; break;
        case Setup::Fifo: context.device = fifo; break;
        case Setup::DevNull: context.device = QStringLiteral("/dev/null"); break;
        default: {
            SimOptions options;
            options.paced = false;
            options.markerDelayMs = 20;
            options.fault = c.fault;
            options.stopAfter = c.stopAfter;
            server = std::make_unique<PtyServer>(options);
            ASSERT_TRUE(server->start()) << server->error();
            context.device = QString::fromStdString(server->slavePath());
        }
        }
        std::unique_ptr<DeviceHolder> holder;
        if (c.setup == Setup::Locked || c.setup == Setup::Exclusive || c.setup == Setup::Held) {
            const auto mode = c.setup == Setup::Locked      ? DeviceHolder::Mode::LockFile
                              : c.setup == Setup::Exclusive ? DeviceHolder::Mode::Exclusive
                                                            : DeviceHolder::Mode::Plain;
            holder = std::make_unique<DeviceHolder>(context.device, mode);
            ASSERT_TRUE(holder->holding());
            context.holder = holder->pid();
            context.lockFile = lockFolder + QStringLiteral("/LCK..") + QFileInfo(context.device).fileName();
        }
        if (c.setup == Setup::Forbidden) {
            const QByteArray path = QFile::encodeName(context.device);
            const group *dialout = ::getgrnam("dialout");
            ASSERT_NE(dialout, nullptr);
            ASSERT_EQ(::chown(path.constData(), 0, dialout->gr_gid), 0);
            ASSERT_EQ(::chmod(path.constData(), 0660), 0);
            setSerialPortFactory([] { return std::make_unique<CountingPort<UnprivilegedPort>>(kScale); });
        } else {
            setSerialPortFactory([] { return std::make_unique<CountingPort<TermiosSerialPort>>(kScale); });
        }
        g_bytesWritten = 0;

        struct stat identity {};
        if (c.setup != Setup::Missing) {
            ASSERT_EQ(::stat(QFile::encodeName(context.device).constData(), &identity), 0);
        }
        const int ownDescriptors = descriptorsOn(identity.st_dev, identity.st_ino);

        RecordingMessageSink sink;
        ScopedMessageSink scoped(&sink);
        MemorySettingsStore store;
        ResetSmoothing();
        CVelkApp app(testsupport::binDir() + "orvalt");
        ASSERT_TRUE(app.InitInstance({QStringLiteral("--com1"), context.device},
                                     c.english ? QLocale::German : QLocale::Chinese, &store));
        CMainFrame &frame = *app.mainFrame();
        ViewState &view = frame.view().state();
        frame.show();
        fillRecord(view.record);
        const QByteArray document = DocumentFile::write(view.product, view.record);
        const int page = view.displayPage;

        QElapsedTimer clock;
        clock.start();
        bool ok = false;
        if (c.action == Action::InputTest) {
            ok = frame.commands().execute(Cmd::TestInput) && view.record.sectionFlags == SectionInput &&
                 view.record.Vrms != 229.5f;
        } else {
            auto *ui = dynamic_cast<QtLinkUi *>(&linkUi());
            ASSERT_NE(ui, nullptr);
            PromptShows shows;
            // The operator cancels once the prompt is up; a start test that is still running
            // after the bound is cancelled too, and fails.
            const testsupport::WhenReady cancel(
                [&] {
                    return c.action == Action::CancelStart && ui->promptWindow() &&
                           ui->promptWindow()->isVisible();
                },
                [&] { ui->promptWindow()->cancelButton()->click(); }, [&] { ui->requestCancel(); });
            ok = RunLinkOperation(LinkOperation::AcquireStart, view.commPort, view.receiveBuffer);
            EXPECT_FALSE(cancel.gaveUp()) << "the start test did not end by itself";
            EXPECT_EQ(ui->promptWindow(), nullptr) << "the prompt is gone";
            EXPECT_EQ(shows.count, 1);
        }
        const double elapsed = double(clock.elapsed());

        QStringList texts;
        for (const auto &box : sink.boxes)
            texts << box.text;
        EXPECT_EQ(ok, c.succeeds);
        EXPECT_EQ(texts, c.boxes(context));
        for (const auto &box : sink.boxes) {
            if (box.text.startsWith(QLatin1String("The port")) || box.text.startsWith(zh("通讯口"))) {
                EXPECT_EQ(box.icon, MsgIcon::Error);
            }
        }
        EXPECT_EQ(descriptorsOn(identity.st_dev, identity.st_ino),
                  c.fault == SimFault::DeviceRemoved ? 0 : ownDescriptors)
            << "the port is closed";
        EXPECT_FALSE(linkBusy());
        if (c.action == Action::InputTest && c.succeeds) {
            EXPECT_TRUE(frame.document().isModified());
            EXPECT_EQ(view.displayPage, PageInput);
        } else {
            EXPECT_EQ(DocumentFile::write(view.product, view.record), document) << "the record is unchanged";
            EXPECT_FALSE(frame.document().isModified());
            EXPECT_EQ(view.displayPage, page);
        }
        EXPECT_EQ(g_bytesWritten, c.commandBytes);
        if (server) {
            EXPECT_LE(server->commandsServed(), c.commandBytes);
        }
        EXPECT_LT(elapsed, c.waitMs + kSlackMs) << "waited " << elapsed << " ms";
        if (c.setup == Setup::File) {
            EXPECT_EQ(testsupport::readFile(file), QByteArray("Z_^ a document")) << "not a byte written";
        }

        std::printf("%-44s %6.0f ms  %s\n", c.scenario, elapsed,
                    texts.isEmpty()
                        ? (ok ? "no box, test done" : "no box")
                        : texts.join(QStringLiteral(" | ")).replace('\n', ' ').toUtf8().constData());
        app.ExitInstance(0);
    }
}

// Runs `inDialog` on the Devices dialog once the command has opened it, then closes it with OK.
void withDevicesDialog(CMainFrame &frame, const std::function<void(PortDevicesDialog &)> &inDialog)
{
    const auto dialog = [] { return qobject_cast<PortDevicesDialog *>(QApplication::activeModalWidget()); };
    const testsupport::WhenReady shown([&] { return dialog() != nullptr; },
                                       [&] {
                                           inDialog(*dialog());
                                           dialog()->accept();
                                       },
                                       [] {
                                           if (QWidget *other = QApplication::activeModalWidget())
                                               other->close();
                                       });
    frame.commands().execute(Cmd::PortDevices);
    EXPECT_TRUE(shown.acted());
}

TEST_F(SerialFaults, TheBoxsAdviceLeadsToAWorkingPortWithoutARestart)
{
    ASSERT_TRUE(temporary.isValid());
    SimOptions options;
    options.paced = false;
    PtyServer server(options);
    ASSERT_TRUE(server.start()) << server.error();
    const QString mainframe = QString::fromStdString(server.slavePath());
    const QString missing = temporary.filePath(QStringLiteral("ttyUSB0"));
    setSerialPortFactory([] { return std::make_unique<TermiosSerialPort>(kScale); });

    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    MemorySettingsStore store;
    ResetSmoothing();
    CVelkApp app(testsupport::binDir() + "orvalt");
    ASSERT_TRUE(app.InitInstance({QStringLiteral("--com1"), missing}, QLocale::German, &store));
    CMainFrame &frame = *app.mainFrame();
    frame.show();
    frame.commands().execute(Cmd::TestInput);
    ASSERT_EQ(sink.boxes.size(), 2u);
    EXPECT_TRUE(sink.boxes[0].text.contains(missing + QStringLiteral(": no such device")));
    EXPECT_EQ(frame.view().state().record.sectionFlags, 0);

    withDevicesDialog(frame, [&](PortDevicesDialog &dialog) {
        EXPECT_EQ(dialog.deviceBox(1)->currentText(), missing) << "the device in use, not the stored one";
        EXPECT_TRUE(dialog.sourceLabel(1)->text().contains(QStringLiteral("--com1")));
        dialog.deviceBox(1)->setCurrentText(mainframe);
    });
    sink.boxes.clear();
    frame.commands().execute(Cmd::TestInput);
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_EQ(frame.view().state().record.sectionFlags, SectionInput) << "the chosen device served the test";
    EXPECT_EQ(store.readText(QStringLiteral("Ports"), QStringLiteral("COM1"), QString()), mainframe);
    app.ExitInstance(0);
}

TEST_F(SerialFaults, TheDevicesDialogShowsTheSimulatorInUse)
{
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    MemorySettingsStore store;
    CVelkApp app(testsupport::binDir() + "orvalt");
    ASSERT_TRUE(app.InitInstance({QStringLiteral("--simulate")}, QLocale::Chinese, &store));
    const QString simulator = portDevicePath(QStringLiteral("COM1"));
    EXPECT_TRUE(simulator.startsWith(QStringLiteral("/dev/pts/"))) << simulator.toStdString();
    withDevicesDialog(*app.mainFrame(), [&](PortDevicesDialog &dialog) {
        EXPECT_EQ(dialog.deviceBox(1)->currentText(), simulator);
        EXPECT_EQ(dialog.sourceLabel(1)->text(), QString::fromUtf8("模拟主机（--simulate）。"));
    });
    EXPECT_EQ(portDevicePath(QStringLiteral("COM1")), simulator) << "OK without a change keeps the simulator";
    EXPECT_TRUE(store.readText(QStringLiteral("Ports"), QStringLiteral("COM1"), QString()).isEmpty());
    EXPECT_TRUE(sink.boxes.empty());
    app.ExitInstance(0);
    stopEmbeddedSimulator();
}

} // namespace
