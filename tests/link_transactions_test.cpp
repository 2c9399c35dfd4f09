// The link check and the four acquisitions against a scripted port: bytes on the line, retries,
// boxes, status texts and the progress bar.
#include "link/Link.h"
#include "link/LinkRunner.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScriptedSerialPort.h"

#include <QApplication>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what a transaction shows, with the number of data bytes received at each progress step.
class RecordingLinkUi : public LinkUi {
public:
    // Keeps a reference to the port, so the port must be declared before this object and outlive
    // it. The step bookkeeping reads the port's event list while a transaction runs.
    explicit RecordingLinkUi(ScriptedSerialPort &port) : port(port) {}

    void setStatusText(const QString &text) override { log.push_back("status " + text.toStdString()); }
    void placeProgress() override { log.push_back("place"); }
    void showProgress(bool visible) override
    {
        progressVisible = visible;
        log.push_back(visible ? "show" : "hide");
    }
    void setProgressRange(int low, int high) override
    {
        log.push_back("range " + std::to_string(low) + " " + std::to_string(high));
    }
    void setProgressStep(int s) override
    {
        step = s;
        log.push_back("step " + std::to_string(s));
    }
    void setProgressPosition(int p) override
    {
        position = p;
        log.push_back("pos " + std::to_string(p));
    }
    // Moves the position as a progress bar would and notes which data byte had just been read. The
    // call stays out of the log, so tests compare stepsAt for the steps and log for the other
    // calls.
    void stepProgress() override
    {
        position += step;
        stepsAt.push_back(dataIndex());
    }
    void setPromptText(const QString &text) override { promptText = text; }
    // Logs the text when the prompt goes from hidden to shown. Repeated calls while it is up leave
    // no entry, so a transaction that shows it again during a wait still yields one "prompt" line.
    void showPrompt() override
    {
        if (!promptUp)
            log.push_back("prompt " + promptText.toStdString());
        promptUp = true;
    }
    void repaintPrompt() override { log.push_back("repaint " + promptText.toStdString()); }
    // A removal with no prompt up leaves no entry, so a "remove" in a log proves that a prompt had
    // been shown before it.
    void removePrompt() override
    {
        if (promptUp)
            log.push_back("remove");
        promptUp = false;
    }
    bool cancelRequested() override { return cancel; }
    void beep() override { log.push_back("beep"); }

    // Index in the frame of the byte read last: reads so far, less the acknowledge and any markers.
    int dataIndex() const
    {
        // Counts from the start of the event list, so the result holds for the first attempt on a
        // port. A retry would carry on counting from the reads of the attempt before.
        int reads = 0;
        for (const auto &e : port.events)
            if (e.kind == ScriptedSerialPort::Event::Read)
                ++reads;
        // The 2 stands for the acknowledge and for turning a count into an index. After the
        // acknowledge and the first data byte there are 2 reads, and 2 - 2 - 0 gives index 0.
        return reads - 2 - skipped;
    }

    ScriptedSerialPort &port;
    std::vector<std::string> log;
    std::vector<int> stepsAt;
    QString promptText;
    bool promptUp = false;
    bool progressVisible = false;
    bool cancel = false;
    int step = 0;
    int position = 0;
    int skipped = 0; // bytes before the data that are not the acknowledge
};

// Gives a repeatable pattern: 3, 10, 17 and so on, wrapping from 255 at i = 36 to 6 at i = 37.
// Since 7 is odd, 256 bytes in a row contain each value once, so long frames also carry the
// acknowledge and marker values as plain data. Neighbouring bytes differ, which makes a dropped or
// doubled byte show in a comparison.
std::vector<std::uint8_t> frameOf(int n)
{
    std::vector<std::uint8_t> f(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        f[std::size_t(i)] = std::uint8_t((i * 7 + 3) & 0xFF);
    return f;
}

// A mainframe that answers each command from a list of replies, one per written byte.
ScriptedSerialPort::Responder replies(std::vector<std::vector<std::uint8_t>> answers)
{
    // The answers and the index live behind shared pointers so that copies of the returned lambda
    // advance one common position. It also lets the lambda change the index without being mutable.
    auto shared = std::make_shared<std::vector<std::vector<std::uint8_t>>>(std::move(answers));
    auto index = std::make_shared<std::size_t>(0);
    return [shared, index](std::uint8_t, std::deque<std::uint8_t> &reply) {
        // The reply is chosen by how many bytes were written before, whatever their value. An
        // empty entry, or a write past the end of the list, adds nothing, and that is how the
        // tests script a silent mainframe.
        if (*index < shared->size())
            reply.insert(reply.end(), (*shared)[*index].begin(), (*shared)[*index].end());
        ++*index;
    };
}

// Takes the first vector by value and extends that copy, so frames and marker lists passed in can
// be used again for the next row.
std::vector<std::uint8_t> cat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const char kNoAckEnglish[] =
    "Communication Failure! Please check:\n1.the communication cable,\n2.the mainframe,\n3.the communication port.";
const char kNoAckChinese[] =
    "通讯失败！请检查：\n1.通讯线是否连上，\n2.通讯主机是否开机，\n3.通讯口是否选对。";
// Differs from the no-acknowledge text by one space after the comma that ends the second item.
// That space is what lets the Chinese rows tell a broken-off transfer from a missing acknowledge,
// so it must survive any tidying of the texts.
const char kTimeoutChinese[] =
    "通讯失败！请检查：\n1.通讯线是否连上，\n2.通讯主机是否开机， \n3.通讯口是否选对。";
// Has semicolons after the first two items where the general English text has commas. The input
// start uses it when no acknowledge comes, and the general text when the data stops.
const char kInputStartNoAckEnglish[] =
    "Communication Failure! Please check:\n1.the communication cable;\n2.the mainframe;\n3.the communication port.";

// Member order matters here: the port comes before the screen recorder that refers to it, and the
// sink before the scope object that points to it. Destruction runs the other way round, so neither
// is left referring to a dead object.
class LinkTest : public ::testing::Test {
protected:
    // English is the default for the tests of this fixture, and rows that need Chinese set
    // g_english themselves. The language flag and the settings store are global, so they have to
    // be put back afterwards.
    void SetUp() override
    {
        g_english = 1;
        setSettingsStore(&store);
    }
    // Runs before the members are destroyed, so the global pointer to the store is dropped while
    // the store still exists.
    void TearDown() override
    {
        g_english = 0;
        setSettingsStore(nullptr);
    }
    // Tests that loop over rows build their own context with a fresh port and screen but pass the
    // same buffer, so its contents carry over from row to row within one test.
    LinkContext context() { return LinkContext{port, QStringLiteral("COM1"), buffer, ui}; }

    MemorySettingsStore store;
    ScriptedSerialPort port;
    RecordingLinkUi ui{port};
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    std::uint8_t buffer[kReceiveBufferSize] = {};
};

// Checks 19200 baud, 8 data bits, no parity and 1 stop bit against the settings last applied to
// the port.
bool usedLineSettings(const ScriptedSerialPort &port)
{
    return port.applied.baudRate == 19200 && port.applied.dataBits == 8 && port.applied.parity == 'N' &&
           port.applied.stopBits == 1;
}

// The check sends 0xA5 and accepts a capital 'Z' alone as the answer. A wrong byte and silence are
// treated alike: one more request, then failure. In "wrong then Z" the 'Y' uses up the first
// request and the second succeeds, giving two requests and a true result.
TEST_F(LinkTest, CheckLinkAnswers)
{
    struct Case {
        const char *name;
        std::vector<std::vector<std::uint8_t>> answers;
        bool ok;
        std::size_t requests;
    };
    const Case cases[] = {
        {"Z at once", {{'Z'}}, true, 1},
        {"Z to the second request", {{}, {'Z'}}, true, 2},
        {"z twice", {{'z'}, {'z'}}, false, 2},
        {"zero twice", {{0x00}, {0x00}}, false, 2},
        {"silent", {}, false, 2},
        {"wrong then Z", {{'Y'}, {'Z'}}, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own port, so the counts of opens, closes and written bytes start at
        // zero.
        ScriptedSerialPort p;
        RecordingLinkUi u(p);
        RecordingMessageSink boxes;
        ScopedMessageSink s(&boxes);
        p.responder = replies(c.answers);
        LinkContext link{p, QStringLiteral("COM2"), buffer, u};
        EXPECT_EQ(CheckLink(link), c.ok);
        // Builds the expected traffic as so many copies of 0xA5, so both the number of requests
        // and the value of each are checked.
        EXPECT_EQ(p.written, std::vector<std::uint8_t>(c.requests, 0xA5));
        EXPECT_EQ(p.openedName, QStringLiteral("COM2"));
        EXPECT_TRUE(usedLineSettings(p));
        EXPECT_EQ(p.lastTimeouts.interval, 50u);
        EXPECT_EQ(p.lastTimeouts.multiplier, 1u);
        EXPECT_EQ(p.lastTimeouts.constant, 50u);
        EXPECT_EQ(p.opens, 1);
        EXPECT_EQ(p.closes, 1);
        EXPECT_FALSE(p.isOpen());
        // A failed check shows no box of its own, for the wrong answers as for silence. Telling
        // the operator is left to the caller.
        EXPECT_TRUE(boxes.boxes.empty());
        // Hiding the progress bar is the one screen call a check makes, whether it passes or
        // fails.
        EXPECT_EQ(u.log, std::vector<std::string>{"hide"});
    }
}

// The check and the four acquisitions share one signature, so a single table of function pointers
// covers them. The input start has its own English wording, with "is in use" and a closing full
// stop, while its Chinese text equals that of the check.
TEST_F(LinkTest, PortThatCannotBeOpened)
{
    struct Case {
        const char *name;
        int english;
        bool (*operation)(LinkContext &);
        const char *text;
    };
    const Case cases[] = {
        {"check, English", 1, CheckLink, "The port maybe in use!\nPlease select another"},
        {"check, Chinese", 0, CheckLink, "通讯口可能已被其它设备使用!\n请选择其它端口！"},
        {"input", 1, AcquireInput, "The port maybe in use!\nPlease select another"},
        {"output", 1, AcquireOutput, "The port maybe in use!\nPlease select another"},
        {"start", 1, AcquireStart, "The port maybe in use!\nPlease select another"},
        {"input start, English", 1, AcquireInputStart, "The port maybe is in use!\nPlease select another."},
        {"input start, Chinese", 0, AcquireInputStart, "通讯口可能已被其它设备使用!\n请选择其它端口！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_english = c.english;
        ScriptedSerialPort p;
        p.failOpen = true;
        RecordingLinkUi u(p);
        RecordingMessageSink boxes;
        ScopedMessageSink s(&boxes);
        LinkContext link{p, QStringLiteral("COM1"), buffer, u};
        EXPECT_FALSE(c.operation(link));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(boxes.boxes[0].caption, QString());
        EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
        // Only the beep: status and progress bar stay as they were, nothing was written.
        EXPECT_EQ(u.log, std::vector<std::string>{"beep"});
        EXPECT_TRUE(p.written.empty());
        // A port that failed to open is not closed either, so opens and closes stay paired for the
        // ports that did open.
        EXPECT_EQ(p.closes, 0);
    }
}

// Trouble with the settings or the write is reported but does not decide the result, which rests
// on the answer read afterwards. Three boxes in all also show that one request was enough: a
// second failing write would have added a fourth.
TEST_F(LinkTest, SettingsAndWriteFailuresAreReportedAndTheCheckGoesOn)
{
    port.failReadSettings = true;
    port.failWriteSettings = true;
    port.failWrite = true;
    port.responder = replies({{'Z'}});
    LinkContext link = context();
    EXPECT_TRUE(CheckLink(link));
    ASSERT_EQ(sink.boxes.size(), 3u);
    // The two settings messages differ in letter case alone, so the comparison must stay exact to
    // keep the order of the two failures visible.
    EXPECT_EQ(sink.boxes[0].text, QStringLiteral("SORRY"));
    EXPECT_EQ(sink.boxes[1].text, QStringLiteral("sorry"));
    EXPECT_EQ(sink.boxes[2].text, QStringLiteral("Can't Write "));
    for (const auto &b : sink.boxes) {
        EXPECT_EQ(b.icon, MsgIcon::None);
        EXPECT_EQ(b.buttons, MsgButtons::Ok);
    }
    EXPECT_TRUE(usedLineSettings(port));
    EXPECT_EQ(port.closes, 1);
}

// Follows a whole transfer: command 0xA0, acknowledge '_', then 1030 bytes into the buffer. The
// bar runs to 1030 + 5 = 1035, starts at 5 and moves by 1030 / 10 = 103.
TEST_F(LinkTest, InputFrameArrivesWithProgressAndStatus)
{
    const auto frame = frameOf(1030);
    port.responder = replies({cat({'_'}, frame)});
    LinkContext link = context();
    ASSERT_TRUE(AcquireInput(link));
    EXPECT_EQ(port.written, std::vector<std::uint8_t>{0xA0});
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), buffer));
    EXPECT_EQ(buffer[1030], 0) << "bytes past the frame stay as they were";
    EXPECT_EQ(ui.log, (std::vector<std::string>{"status Communicating...", "place", "show", "range 0 1035",
                                                "step 103", "pos 5", "hide", "status Ready"}));
    // A step is made at each index divisible by 103, the first byte included. The tenth falls at
    // 927, and the next multiple, 1030, lies past the last index of 1029. Ten steps from position
    // 5 end at 5 + 10 * 103 = 1035.
    EXPECT_EQ(ui.stepsAt, (std::vector<int>{0, 103, 206, 309, 412, 515, 618, 721, 824, 927}));
    EXPECT_EQ(ui.position, 1035);
    EXPECT_EQ(port.lastTimeouts.interval, 10000u);
    EXPECT_EQ(port.lastTimeouts.multiplier, 5u);
    EXPECT_EQ(port.lastTimeouts.constant, 10000u);
    EXPECT_EQ(port.closes, 1);
    EXPECT_TRUE(sink.boxes.empty());
}

// The frame length is not a multiple of ten, so the step is 4812 / 10 = 481 with the remainder
// dropped. The multiples of 481 below 4812 run from 0 to 4810, which makes eleven steps here
// instead of ten.
TEST_F(LinkTest, OutputFrameSteps)
{
    const auto frame = frameOf(4812);
    port.responder = replies({cat({'^'}, frame)});
    LinkContext link = context();
    ASSERT_TRUE(AcquireOutput(link));
    EXPECT_EQ(port.written, std::vector<std::uint8_t>{0xA1});
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), buffer));
    EXPECT_EQ(ui.log[3], "range 0 4817");
    EXPECT_EQ(ui.log[4], "step 481");
    std::vector<int> expected;
    for (int i = 0; i < 4812; i += 481)
        expected.push_back(i);
    EXPECT_EQ(ui.stepsAt, expected);
}

// An attempt fails on a wrong acknowledge, on silence or on data that stops early, and the command
// is then sent once more. The box describes the last attempt: a short frame followed by silence
// gives the no-acknowledge text, not the timeout text. A second attempt that succeeds leaves no
// box.
TEST_F(LinkTest, FailedAttemptsRetryOnceThenTellWhy)
{
    struct Case {
        const char *name;
        int english;
        bool (*operation)(LinkContext &);
        std::uint8_t command;
        std::vector<std::vector<std::uint8_t>> answers;
        bool ok;
        const char *box; // nullptr: no box
    };
    const auto input = frameOf(1030);
    const std::vector<std::uint8_t> shortInput(input.begin(), input.begin() + 1000);
    const auto output = frameOf(4812);
    // A start is acknowledged with ']' and an input start with '['. After that both wait for '5'
    // and then '9' before the data begins.
    const std::vector<std::uint8_t> startMarkers{']', '5', '9'};
    const std::vector<std::uint8_t> inputStartMarkers{'[', '5', '9'};
    const Case cases[] = {
        {"input: wrong acknowledge twice", 1, AcquireInput, 0xA0, {{'^'}, {'^'}}, false, kNoAckEnglish},
        {"input: no acknowledge twice, Chinese", 0, AcquireInput, 0xA0, {}, false, kNoAckChinese},
        {"input: 1000 of 1030 twice, Chinese",
         0,
         AcquireInput,
         0xA0,
         {cat({'_'}, shortInput), cat({'_'}, shortInput)},
         false,
         kTimeoutChinese},
        {"input: 1000 of 1030 twice, English",
         1,
         AcquireInput,
         0xA0,
         {cat({'_'}, shortInput), cat({'_'}, shortInput)},
         false,
         kNoAckEnglish},
        {"input: short, then no acknowledge, Chinese",
         0,
         AcquireInput,
         0xA0,
         {cat({'_'}, shortInput), {}},
         false,
         kNoAckChinese},
        {"input: short, then whole",
         1,
         AcquireInput,
         0xA0,
         {cat({'_'}, shortInput), cat({'_'}, input)},
         true,
         nullptr},
        {"output: wrong acknowledge, then whole",
         1,
         AcquireOutput,
         0xA1,
         {{'_'}, cat({'^'}, output)},
         true,
         nullptr},
        {"start: no acknowledge twice", 1, AcquireStart, 0xA2, {}, false, kNoAckEnglish},
        {"start: data stops twice, Chinese",
         0,
         AcquireStart,
         0xA2,
         {cat(startMarkers, frameOf(10)), cat(startMarkers, frameOf(10))},
         false,
         kTimeoutChinese},
        {"input start: no acknowledge twice, English",
         1,
         AcquireInputStart,
         0xA4,
         {},
         false,
         kInputStartNoAckEnglish},
        {"input start: no acknowledge twice, Chinese", 0, AcquireInputStart, 0xA4, {}, false, kNoAckChinese},
        {"input start: data stops twice, English",
         1,
         AcquireInputStart,
         0xA4,
         {cat(inputStartMarkers, frameOf(5)), cat(inputStartMarkers, frameOf(5))},
         false,
         kNoAckEnglish},
        {"input start: data stops twice, Chinese",
         0,
         AcquireInputStart,
         0xA4,
         {cat(inputStartMarkers, frameOf(5)), cat(inputStartMarkers, frameOf(5))},
         false,
         kTimeoutChinese},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_english = c.english;
        ScriptedSerialPort p;
        p.responder = replies(c.answers);
        RecordingLinkUi u(p);
        RecordingMessageSink boxes;
        ScopedMessageSink s(&boxes);
        LinkContext link{p, QStringLiteral("COM1"), buffer, u};
        EXPECT_EQ(c.operation(link), c.ok);
        // Every row in this table fails its first attempt, so the command is expected twice, also
        // in the rows that succeed in the end. One command would be expected just for a successful
        // row with a single answer.
        EXPECT_EQ(p.written, std::vector<std::uint8_t>(c.ok && c.answers.size() == 1 ? 1 : 2, c.command));
        if (c.box) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(c.box));
            EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
            EXPECT_EQ(boxes.boxes[0].caption, QString());
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
        // Both attempts run on the same open port; a retry does not close and reopen it.
        EXPECT_EQ(p.opens, 1);
        EXPECT_EQ(p.closes, 1);
        // Whatever the outcome, the operation must end with the bar hidden, the prompt gone and
        // the ready status as its last screen call.
        EXPECT_FALSE(u.progressVisible);
        EXPECT_FALSE(u.promptUp);
        ASSERT_FALSE(u.log.empty());
        EXPECT_EQ(u.log.back(), c.english ? "status Ready" : "status 就绪");
    }
}

// In the "start" row ']' acknowledges, then 'x', '9' and 0x00 are skipped while '5' is awaited.
// The first '5' is taken, the second '5', 'Z' and 0xFF are skipped, and the '9' lets the data
// begin. A stray byte neither fails the attempt nor causes a retry, since the command is written
// once.
TEST_F(LinkTest, StartGuidesTheOperatorAndIgnoresStrayBytes)
{
    struct Case {
        const char *name;
        bool (*operation)(LinkContext &);
        std::uint8_t command;
        std::vector<std::uint8_t> lead; // acknowledge, stray bytes and markers
        int bytes;
        std::vector<std::string> log;
        int step;
    };
    // Bytes other than the marker awaited are ignored, a '9' before the '5' included.
    const Case cases[] = {
        {"start",
         AcquireStart,
         0xA2,
         {']', 'x', '9', 0x00, '5', '5', 'Z', 0xFF, '9'},
         4000,
         {"place", "range 0 4005", "step 400", "prompt Please turn off       the lamp!",
          "repaint While the lamp is ok,    Please turn on the lamp!", "remove", "status Communicating...",
          "pos 5", "show", "hide", "status Ready"},
         400},
        {"input start",
         AcquireInputStart,
         0xA4,
         {'[', '[', '9', '5', ']', '9'},
         2100,
         {"place", "range 0 2105", "step 210", "prompt Please turn    off the lamp!",
          "repaint Please turn     on the lamp!", "remove", "status Communicating...", "pos 5", "show",
          "hide", "status Ready"},
         210},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSerialPort p;
        const auto frame = frameOf(c.bytes);
        p.responder = replies({cat(c.lead, frame)});
        RecordingLinkUi u(p);
        // All lead bytes but the acknowledge are extra reads that the data index must leave out.
        // The "start" lead has 9 bytes, so skipped is 8, and the first data byte is read number
        // 10: 10 - 2 - 8 = 0.
        u.skipped = int(c.lead.size()) - 1;
        LinkContext link{p, QStringLiteral("COM1"), buffer, u};
        ASSERT_TRUE(c.operation(link));
        EXPECT_EQ(p.written, std::vector<std::uint8_t>{c.command});
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), buffer));
        // The order differs from a plain input transfer. The bar is placed and scaled first but
        // shown after the prompt is gone, and the communicating status also waits until then, so
        // the operator sees the lamp instructions alone.
        EXPECT_EQ(u.log, c.log);
        std::vector<int> steps;
        for (int i = 0; i < c.bytes; i += c.step)
            steps.push_back(i);
        // Both frame lengths divide evenly by ten, 4000 / 400 and 2100 / 210, so there is no
        // eleventh step as in the output frame.
        EXPECT_EQ(steps.size(), 10u);
        EXPECT_EQ(u.stepsAt, steps);
        EXPECT_EQ(u.position, c.step * 10 + 5) << "the bar ends at the top of its range";
        // A start waits for the operator to switch the lamp, so its timeouts are far longer than
        // the 10000 used for the plain input transfer.
        EXPECT_EQ(p.lastTimeouts.interval, 3600000u);
        EXPECT_EQ(p.lastTimeouts.multiplier, 5u);
        EXPECT_EQ(p.lastTimeouts.constant, 360000u);
        EXPECT_EQ(p.closes, 1);
    }
}

// Covers the wordings that the test of the full call order leaves out, and repeats the English
// input start. It searches the log for the two prompt lines instead of comparing the whole log, so
// the order of calls is not checked here.
TEST_F(LinkTest, PromptTextsOfBothStartTests)
{
    struct Case {
        int english;
        bool (*operation)(LinkContext &);
        std::uint8_t ack;
        int bytes;
        const char *first;
        const char *second;
    };
    const Case cases[] = {
        {0, AcquireStart, ']', 4000, "为确保被测灯处于冷态后进行测试,请将灯熄灭!",
         "确保被测灯处于冷态后,请按下负载开关,将灯点燃!"},
        {1, AcquireInputStart, '[', 2100, "Please turn    off the lamp!", "Please turn     on the lamp!"},
        {0, AcquireInputStart, '[', 2100, "请断开负载开关!", "请连接负载开关!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        g_english = c.english;
        ScriptedSerialPort p;
        p.responder = replies({cat({c.ack, '5', '9'}, frameOf(c.bytes))});
        RecordingLinkUi u(p);
        LinkContext link{p, QStringLiteral("COM1"), buffer, u};
        ASSERT_TRUE(c.operation(link));
        EXPECT_NE(std::find(u.log.begin(), u.log.end(), std::string("prompt ") + c.first), u.log.end());
        EXPECT_NE(std::find(u.log.begin(), u.log.end(), std::string("repaint ") + c.second), u.log.end());
        EXPECT_EQ(u.log.back(), c.english ? "status Ready" : "status 就绪");
    }
}

// A cancel must end the operation at once, without the second attempt and the box that a failure
// brings. In the rows with ten data bytes the markers and the data are read, the next read is
// silent and the cancel comes then. The same bytes without a cancel count as a broken-off transfer
// and are retried.
TEST_F(LinkTest, CancelDuringEitherMarkerWaitEndsWithoutRetryOrBox)
{
    struct Case {
        const char *name;
        bool (*operation)(LinkContext &);
        std::vector<std::uint8_t> sent;
        int cancelAt; // the silent read after which the operator cancels
    };
    // A cancel pressed as the '9' arrives stops the data reads: still the operator's, not a retry.
    const Case cases[] = {
        {"start, first marker", AcquireStart, {']'}, 3},
        {"start, second marker", AcquireStart, {']', 'q', '5'}, 3},
        {"start, just after the second marker", AcquireStart, cat({']', '5', '9'}, frameOf(10)), 1},
        {"input start, first marker", AcquireInputStart, {'['}, 3},
        {"input start, second marker", AcquireInputStart, {'[', '5', '5'}, 3},
        {"input start, just after the second marker", AcquireInputStart, cat({'[', '5', '9'}, frameOf(10)),
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSerialPort p;
        p.responder = replies({c.sent});
        RecordingLinkUi u(p);
        // The operator gives up after a few silent reads.
        p.onEmptyRead = [&] {
            // Runs inside the transaction's own read, so the cancel is already set when that read
            // returns. The comparison is for equality because the counter passes cancelAt once,
            // and the flag then stays set.
            if (p.emptyReads == c.cancelAt)
                u.cancel = true;
        };
        RecordingMessageSink boxes;
        ScopedMessageSink s(&boxes);
        LinkContext link{p, QStringLiteral("COM1"), buffer, u};
        EXPECT_FALSE(c.operation(link));
        EXPECT_EQ(p.written.size(), 1u) << "no second attempt";
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(p.closes, 1);
        EXPECT_FALSE(p.isOpen());
        EXPECT_FALSE(u.promptUp);
        EXPECT_FALSE(u.progressVisible);
        EXPECT_EQ(u.log.back(), "status Ready");
        EXPECT_EQ(p.emptyReads, c.cancelAt) << "the wait ends at the first read after the cancel";
    }
}

// A null buffer is turned down before the port is opened, so no command reaches the mainframe for
// data that could not be stored.
TEST_F(LinkTest, MissingBufferIsRefusedBeforeTheLine)
{
    LinkContext link{port, QStringLiteral("COM1"), nullptr, ui};
    EXPECT_FALSE(AcquireInput(link));
    EXPECT_EQ(port.opens, 0);
}

// Records every call of the link thread with the thread it arrived on.
class ThreadCheckingUi : public NullLinkUi {
public:
    void setStatusText(const QString &text) override { note("status " + text.toStdString()); }
    void placeProgress() override { note("place"); }
    void showProgress(bool visible) override { note(visible ? "show" : "hide"); }
    // The numbers are dropped for range, step and position, since these tests look at the order of
    // calls and their thread, not at the arithmetic of the bar.
    void setProgressRange(int, int) override { note("range"); }
    void setProgressStep(int) override { note("step"); }
    void setProgressPosition(int) override { note("pos"); }
    void stepProgress() override { note("stepIt"); }
    void beep() override { note("beep"); }
    // Notes the box and hands it on to the base implementation, so it still reaches the message
    // sink, where the tests can count boxes and read their texts.
    MsgResult message(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons) override
    {
        note("box");
        return LinkUi::message(text, caption, icon, buttons);
    }
    void note(const std::string &what)
    {
        log.push_back(what);
        // Once a call has come from another thread the flag stays false, so one check at the end
        // covers the whole run. It needs a living QApplication, because qApp names the GUI thread.
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    }
    std::vector<std::string> log;
    bool onGuiThread = true;
};

// Runs a failing input transfer through the real runner: the port is served on the link thread
// while screen calls and the box have to arrive on the GUI thread in their original order. There
// is no fixture here, so the test sets the language itself.
TEST(LinkRunner, ScreenCallsAndBoxesOfTheLinkThreadArriveOnTheGuiThreadInOrder)
{
    g_english = 0;
    RecordingMessageSink boxes;
    ScopedMessageSink s(&boxes);
    // Written on the link thread and read on the test's thread, hence atomic.
    std::atomic<bool> talkedOnAnotherThread{false};
    const auto shortFrame = frameOf(1000);
    setSerialPortFactory([&]() -> std::unique_ptr<SerialPort> {
        auto port = std::make_unique<ScriptedSerialPort>();
        auto answers = replies({cat({'_'}, shortFrame), cat({'_'}, shortFrame)});
        // The reply list is captured by copy because its local variable is gone once the factory
        // returns. The flag is captured by reference and belongs to the test.
        port->responder = [&, answers](std::uint8_t written, std::deque<std::uint8_t> &reply) {
            talkedOnAnotherThread = QThread::currentThread() != qApp->thread();
            answers(written, reply);
        };
        return port;
    });
    ThreadCheckingUi ui;
    std::uint8_t buffer[kReceiveBufferSize] = {};
    EXPECT_FALSE(RunLinkOperation(LinkOperation::AcquireInput, QStringLiteral("/dev/null"), buffer, ui));
    // The factory holds references to local variables of this test, so it must be cleared before
    // they go out of scope.
    setSerialPortFactory({});

    EXPECT_TRUE(talkedOnAnotherThread) << "the line is served by the link thread";
    EXPECT_TRUE(ui.onGuiThread);
    // Ten steps in each attempt (bytes 0 to 927 arrived), then the box, then the bar goes.
    std::vector<std::string> expected{"status 通讯中...", "place", "show", "range"};
    // Status, placing, showing and range are done once, while the step and the start position are
    // set again for each attempt. The bar therefore starts over on the retry without being hidden
    // in between.
    for (int attempt = 0; attempt < 2; ++attempt) {
        expected.insert(expected.end(), {"step", "pos"});
        expected.insert(expected.end(), 10, "stepIt");
    }
    expected.insert(expected.end(), {"box", "hide", "status 就绪"});
    EXPECT_EQ(ui.log, expected);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(kTimeoutChinese));
    EXPECT_FALSE(linkBusy());
}

// A passed check is followed by the acquisition on the same port object, so the line carries 0xA5
// and then 0xA0. When nothing answers, the check uses its two requests and 0xA0 is not sent.
TEST(LinkRunner, TheAcquisitionAfterTheLinkCheckGoesOutWithinTheSameOperation)
{
    const auto frame = frameOf(kInputFrameBytes);
    const struct {
        const char *name;
        bool answers;
        bool checked;
        std::vector<std::uint8_t> written;
    } cases[] = {
        {"answered", true, true, {0xA5, 0xA0}},
        {"silent", false, false, {0xA5, 0xA5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessageSink boxes;
        ScopedMessageSink s(&boxes);
        // What the port saw, kept when the operation has done with it.
        struct Seen {
            std::vector<std::uint8_t> written;
            int opens = 0;
            int closes = 0;
        } line;
        // The runner owns the port and destroys it, so its counters cannot be read afterwards. The
        // destructor copies them out while the base class members still exist.
        struct KeptPort : ScriptedSerialPort {
            explicit KeptPort(Seen &seen) : seen(seen) {}
            ~KeptPort() override { seen = {written, opens, closes}; }
            Seen &seen;
        };
        int ports = 0;
        setSerialPortFactory([&]() -> std::unique_ptr<SerialPort> {
            ++ports;
            auto port = std::make_unique<KeptPort>(line);
            port->responder = [&, answers = c.answers](std::uint8_t written,
                                                       std::deque<std::uint8_t> &reply) {
                // Answers by the value of the command instead of by position, so the check and the
                // acquisition each get their own reply however many requests came before.
                if (written == 0xA5 && answers)
                    reply.push_back('Z');
                if (written == 0xA0) {
                    reply.push_back('_');
                    reply.insert(reply.end(), frame.begin(), frame.end());
                }
            };
            return port;
        });
        // The window hears that the check passed while the acquisition still goes on.
        int passed = 0;
        bool passedOnGuiThread = false;
        ThreadCheckingUi ui;
        std::uint8_t buffer[kReceiveBufferSize] = {};
        // Starts as the opposite of the expected value, so the comparison afterwards proves that
        // the call sets the flag both on success and on failure.
        bool checked = !c.checked;
        const bool acquired = RunCheckedAcquisition(
            LinkOperation::AcquireInput, QStringLiteral("/dev/null"), buffer, checked,
            [&] {
                ++passed;
                passedOnGuiThread = QThread::currentThread() == qApp->thread();
            },
            ui);

        EXPECT_EQ(ports, 1) << "one operation of the link thread";
        // Each part opens and closes the port as it does on its own.
        EXPECT_EQ(line.written, c.written);
        // The check and the acquisition each open and close the port, giving two opens when the
        // check passes and one when it fails.
        EXPECT_EQ(line.opens, c.checked ? 2 : 1);
        EXPECT_EQ(line.closes, line.opens);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(acquired, c.checked);
        EXPECT_EQ(passed, c.checked ? 1 : 0);
        if (c.checked) {
            EXPECT_TRUE(passedOnGuiThread);
            EXPECT_TRUE(std::equal(frame.begin(), frame.end(), buffer));
        }
        EXPECT_TRUE(ui.onGuiThread);
        EXPECT_TRUE(boxes.boxes.empty()) << "the caller says why a check failed";
        EXPECT_FALSE(linkBusy());
        // Clears the factory within each round, because it refers to variables that end with the
        // round.
        setSerialPortFactory({});
    }
}

TEST(LinkRunner, HeldScreenCallsWaitForTheAnswerOrAFewMillisecondsAtMost)
{
    // The link holds the status text and the bar of a transfer until the mainframe has answered
    // its command; a mainframe that keeps it waiting still sees them come up.
    setSerialPortFactory([] { return std::make_unique<ScriptedSerialPort>(); });
    struct StatusUi : ThreadCheckingUi {
        void setStatusText(const QString &text) override
        {
            // The text is logged before the flag is raised, so once the link thread sees the flag
            // the entry is already made. The flag is atomic because the GUI thread sets it while
            // the link thread polls it.
            ThreadCheckingUi::setStatusText(text);
            shown = true;
        }
        std::atomic<bool> shown{false};
    };
    using Clock = std::chrono::steady_clock;
    {
        SCOPED_TRACE("answered at once");
        StatusUi ui;
        bool shownBeforeRelease = false;
        double heldMs = 0;
        RunLinkTransaction(ui, [&](SerialPort &, LinkUi &linkUi) {
            const auto start = Clock::now();
            linkUi.holdScreen();
            linkUi.setStatusText(QStringLiteral("busy"));
            linkUi.placeProgress();
            // Three milliseconds is well inside the ten for which calls are held, so nothing may
            // have reached the screen when the flag is read next.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            shownBeforeRelease = ui.shown;
            // Taken after the flag was read, so it is an upper bound on how long the calls had
            // been held at that moment. Below 10 ms the hold cannot have run out, and the check on
            // the flag is meaningful.
            heldMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            // The held status and placing must come out ahead of the showProgress call made after
            // the release, which the log comparison verifies.
            linkUi.releaseScreen();
            linkUi.showProgress(true);
            return true;
        });
        // A machine too loaded to look within 10 ms may have let them go on time.
        if (heldMs < 10) {
            EXPECT_FALSE(shownBeforeRelease);
        }
        EXPECT_EQ(ui.log, (std::vector<std::string>{"status busy", "place", "show"}));
        EXPECT_TRUE(ui.onGuiThread);
    }
    {
        SCOPED_TRACE("kept waiting");
        StatusUi ui;
        double shownAfterMs = -1;
        RunLinkTransaction(ui, [&](SerialPort &, LinkUi &linkUi) {
            const auto start = Clock::now();
            linkUi.holdScreen();
            linkUi.setStatusText(QStringLiteral("busy"));
            // Polls without releasing the screen, so the text can appear only by the hold running
            // out. The limit of 5 seconds ends the loop if it does not; shownAfterMs then stays -1
            // and the check for at least 10 fails instead of the test hanging.
            while (!ui.shown && Clock::now() - start < std::chrono::seconds(5))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (ui.shown)
                shownAfterMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            return false;
        });
        // The clock was started before the hold began, so the measured time cannot be shorter than
        // the hold itself.
        EXPECT_GE(shownAfterMs, 10.0);
        EXPECT_EQ(ui.log, (std::vector<std::string>{"status busy"}));
    }
    setSerialPortFactory({});
    EXPECT_FALSE(linkBusy());
}

// A factory may return null. The operation then reports failure, and the busy state must be
// cleared on this path too, or later operations would find the link still taken.
TEST(LinkRunner, NoPortToBeHadIsAFailureNotACrash)
{
    setSerialPortFactory([]() -> std::unique_ptr<SerialPort> { return nullptr; });
    NullLinkUi ui;
    std::uint8_t buffer[kReceiveBufferSize] = {};
    EXPECT_FALSE(RunLinkOperation(LinkOperation::CheckLink, QStringLiteral("COM1"), buffer, ui));
    EXPECT_FALSE(linkBusy());
    setSerialPortFactory({});
}

// The item numbers 1 and 2 stand for COM1 and COM2. The comparison is exact as to case, blanks and
// length, so an odd stored name leaves both items unchecked.
TEST(LinkPortCommands, SelectAndCheck)
{
    QString commPort = QStringLiteral("COM1");
    SelectCommPort(commPort, 2);
    EXPECT_EQ(commPort, QStringLiteral("COM2"));
    EXPECT_TRUE(CommPortChecked(commPort, 2));
    EXPECT_FALSE(CommPortChecked(commPort, 1));
    SelectCommPort(commPort, 1);
    EXPECT_EQ(commPort, QStringLiteral("COM1"));
    EXPECT_TRUE(CommPortChecked(commPort, 1));
    // A stored value that is not exactly one of the names checks neither item.
    for (const char *odd : {"com1", "COM1 ", "COM3", ""}) {
        EXPECT_FALSE(CommPortChecked(QString::fromUtf8(odd), 1)) << odd;
        EXPECT_FALSE(CommPortChecked(QString::fromUtf8(odd), 2)) << odd;
    }
}

// An override wins over the stored entry in "Ports", and that wins over the built-in device. COM2
// goes from /dev/ttyS1 to the stored /dev/ttyUSB0, then to the override /dev/pts/9, while COM1 is
// unaffected.
TEST(LinkPortDevices, MappingOrder)
{
    MemorySettingsStore store;
    setSettingsStore(&store);
    clearPortOverrides();
    EXPECT_EQ(portDevicePath(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(portDevicePath(QStringLiteral("COM2")), QStringLiteral("/dev/ttyS1"));
    store.writeText(QStringLiteral("Ports"), QStringLiteral("COM2"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(portDevicePath(QStringLiteral("COM2")), QStringLiteral("/dev/ttyUSB0"));
    setPortOverride(QStringLiteral("COM2"), QStringLiteral("/dev/pts/9"));
    EXPECT_EQ(portDevicePath(QStringLiteral("COM2")), QStringLiteral("/dev/pts/9"));
    EXPECT_EQ(portDevicePath(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
    // An empty path takes the override away instead of mapping the port to nothing, so the stored
    // entry shows through again.
    setPortOverride(QStringLiteral("COM2"), QString());
    EXPECT_EQ(portDevicePath(QStringLiteral("COM2")), QStringLiteral("/dev/ttyUSB0"));
    // A name that is already an absolute path is returned unchanged, without any entry for it.
    EXPECT_EQ(portDevicePath(QStringLiteral("/dev/ttyACM1")), QStringLiteral("/dev/ttyACM1"));
    // Whatever was stored or given, the link opens an absolute path: a bare name is a device in
    // /dev, a relative path starts from the working directory.
    store.writeText(QStringLiteral("Ports"), QStringLiteral("COM1"), QStringLiteral(" ttyUSB1 "));
    // The blanks around the stored value are trimmed before /dev/ is put in front.
    EXPECT_EQ(portDevicePath(QStringLiteral("COM1")), QStringLiteral("/dev/ttyUSB1"));
    setPortOverride(QStringLiteral("COM1"), QStringLiteral("serial/by-id"));
    // The slash inside the value makes it a relative path, not a bare device name. The override
    // for COM1 also hides the entry stored for it just before.
    EXPECT_EQ(portDevicePath(QStringLiteral("COM1")), QDir::currentPath() + QStringLiteral("/serial/by-id"));
    // Overrides and the store pointer are global. Both are reset so that later tests see the
    // built-in devices and no pointer to this local store remains.
    clearPortOverrides();
    setSettingsStore(nullptr);
}

} // namespace
