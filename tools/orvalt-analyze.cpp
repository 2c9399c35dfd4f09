// Re-analyzes captured mainframe frames with the calibration files of a folder and prints, per
// frame, one JSON line with what the matching test would store in its record section.
//
// A production line feeds it thousands of frames at a time, so the frames are read, analyzed and
// written by several threads: each frame is analyzed on its own, as each test run is, and only the
// input test's smoothing of Vrms, Arms and Power, which carries over from one frame to the next,
// is applied in frame order. The lines come out in the order of the frames and are the same for
// any number of threads.
#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "analysis/ThdMethod.h"
#include "platform/Language.h"
#include "record/JsonWriter.h"
#include "record/RecordExport.h"
#include "record/TestRecord.h"

#include "Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// More threads than this only wait for the output.
constexpr int kMaxJobs = 8;
// A thread is worth starting for this many frames.
constexpr std::size_t kFramesPerJob = 16;
// Blocks analyzed before their lines are written, per thread: enough to keep every thread busy
// while the output catches up, few enough that a long run needs little memory.
constexpr std::size_t kLanesPerJob = 4;
// Frames a thread takes at a time: small enough to share out evenly, large enough that taking
// them costs nothing beside the work.
constexpr std::size_t kBlockFrames = 4;
// Frame files a thread reads at a time.
constexpr std::size_t kBlockFiles = 16;
// Turns of a waiting thread's spin before it sleeps: some tens of microseconds.
constexpr int kSpins = 1000;
// About the length of an input frame's line, the kind a production line runs most: a lane's text
// is given room for its block at once rather than grown step by step.
constexpr std::size_t kLineBytesHint = 8192;

const char *const kUsage =
    "Usage: orvalt-analyze KIND FRAME... [OPTION]...\n"
    "Analyzes frame files (the raw bytes of the mainframe's answer) as the test of KIND does and\n"
    "prints one JSON object per frame and line. KIND is input, output, start or input-start.\n"
    "\n"
    "  --dat DIR     the folder with dat1.dat, dat2.dat and dat3.dat (default: the tool's own)\n"
    "  --thd METHOD  the THD method as the settings store it: exactly \"IEC\" (the default) for\n"
    "                IEC, any other text for CSA\n"
    "  --jobs N      threads to use, 1 to 64 (default: one per processor that other programs\n"
    "                leave free, at most 8)\n"
    "  -h, --help    show this help and end\n"
    "  --version     show the version and end\n"
    "\n"
    "Exit status: 0 when every frame was analyzed, 1 when the output cannot be written, 2 for a\n"
    "wrong command line or a missing or short frame file.\n";

// The counters of frames and blocks that threads wait on: 32 bits, the size the system's wait
// takes directly, so a wake-up goes to the threads waiting on that counter only. A command line
// holds far fewer frames.
using Counter = std::atomic<std::uint32_t>;

// The lines of one block of frames and the record they are written from, on cache lines of
// their own: threads fill neighbouring lanes at the same time. The lanes form a ring: block b
// goes into lane b % lanes, once the lane's block before has been written out.
struct alignas(64) Lane {
    JsonWriter json;
    // Made by the first thread that fills the lane. Every store fills the whole section that the
    // line is written from, so one record serves all the lane's frames.
    std::unique_ptr<TestRecord> record;
    // The lane may take block `freeFor` (and none after it) ...
    Counter freeFor{0};
    // ... and holds the lines of every block before `filled`.
    Counter filled{0};
};

// Waits until a counter that only grows has reached `value`. The waits for the frame before are
// a few microseconds, less than it takes to put a thread to sleep and wake it again, so the
// thread first spins for about that long.
void waitUntil(const Counter &counter, std::size_t value)
{
    for (int spin = 0; spin < kSpins; ++spin) {
        if (counter.load(std::memory_order_acquire) >= value)
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    for (std::uint32_t seen = counter.load(std::memory_order_acquire); seen < value;
         seen = counter.load(std::memory_order_acquire))
        counter.wait(seen, std::memory_order_acquire);
}

void advance(Counter &counter, std::size_t value)
{
    counter.store(static_cast<std::uint32_t>(value), std::memory_order_release);
    counter.notify_all();
}

// What the tests store besides the record's section: the cursor they set and, for the start
// test, the preheat time the start page shows.
struct Extras {
    int cursorIndex = 0;
    bool hasCursor = false;
    bool hasPreheat = false;
};

// One thread's analyzers, one for each frame of a block: copies of the one made at the start,
// renewed for every frame as each test run gets a new analyzer, without reading the calibration
// file again.
class FrameWork {
public:
    virtual ~FrameWork() = default;
    // Analyzes a frame on its own, in the block's slot n.
    virtual void analyze(std::size_t n, const std::uint8_t *frame) = 0;
    // The step that carries over from one frame to the next, taken in frame order after analyze().
    virtual void carryOver(std::size_t) {}
    // Slot n's results into the record's section.
    virtual void store(std::size_t n, TestRecord &record, Extras &extras) = 0;
};

// One kind of frame. Its analyzer is made once, reading the calibration.
class Kind {
public:
    virtual ~Kind() = default;
    virtual SectionFlags section() const = 0;
    virtual bool carriesOver() const = 0;
    virtual std::unique_ptr<FrameWork> work() const = 0;
};

template <typename Analyzer, SectionFlags Section, void (*Store)(const Analyzer &, TestRecord &, Extras &),
          void (*Carry)(Analyzer &) = nullptr>
class AnalyzerKind : public Kind {
public:
    SectionFlags section() const override { return Section; }
    bool carriesOver() const override { return Carry != nullptr; }
    std::unique_ptr<FrameWork> work() const override { return std::make_unique<Work>(fresh); }

private:
    class Work : public FrameWork {
    public:
        explicit Work(const Analyzer &fresh) : fresh(fresh) { analyzers.fill(fresh); }
        void analyze(std::size_t n, const std::uint8_t *frame) override
        {
            analyzers[n] = fresh;
            analyzers[n].Analyze(frame);
        }
        void carryOver(std::size_t n) override
        {
            if (Carry != nullptr)
                Carry(analyzers[n]);
        }
        void store(std::size_t n, TestRecord &record, Extras &extras) override
        {
            Store(analyzers[n], record, extras);
        }

    private:
        const Analyzer &fresh;
        std::array<Analyzer, kBlockFrames> analyzers;
    };
    Analyzer fresh;
};

// Vrms, Arms and Power are smoothed with the frames before: the carry-over step.
void storeInput(const InputAnalyzer &analyzer, TestRecord &record, Extras &)
{
    StoreSmoothedInputResults(analyzer, record);
}

void storeOutput(const OutputAnalyzer &analyzer, TestRecord &record, Extras &)
{
    StoreOutputResults(analyzer, record);
}

void storeStart(const StartAnalyzer &analyzer, TestRecord &record, Extras &extras)
{
    StoreStartResults(analyzer, record, extras.cursorIndex);
    extras.hasCursor = extras.hasPreheat = true;
}

void storeInputStart(const CInStartchar &analyzer, TestRecord &record, Extras &extras)
{
    StoreInputStartResults(analyzer, record, extras.cursorIndex);
    extras.hasCursor = true;
}

using InputKind = AnalyzerKind<InputAnalyzer, SectionInput, storeInput, SmoothInputReadings>;
using OutputKind = AnalyzerKind<OutputAnalyzer, SectionOutput, storeOutput>;
using StartKind = AnalyzerKind<StartAnalyzer, SectionStart, storeStart>;
using InputStartKind = AnalyzerKind<CInStartchar, SectionInputStart, storeInputStart>;

template <typename T>
std::unique_ptr<Kind> make()
{
    return std::make_unique<T>();
}

struct KindName {
    const char *name;
    int frameBytes;
    // Makes the analyzer, which reads its calibration file from g_appDir.
    std::unique_ptr<Kind> (*make)();
};

const KindName kKinds[] = {
    {"input", InputAnalyzer::kFrameBytes, make<InputKind>},
    {"output", OutputAnalyzer::kFrameBytes, make<OutputKind>},
    {"start", StartAnalyzer::kFrameBytes, make<StartKind>},
    {"input-start", CInStartchar::kFrameBytes, make<InputStartKind>},
};

// One line per frame, named as in the record.
void appendLine(JsonWriter &json, const TestRecord &record, SectionFlags section, const Extras &extras)
{
    json.beginObject();
    WriteSectionMembers(json, record, section);
    if (extras.hasCursor)
        json.member("cursorIndex", extras.cursorIndex);
    if (extras.hasPreheat)
        json.member("preheatTime", PreheatTime(record));
    json.endObject();
    json.lineBreak();
}

int usageError(const std::string &message)
{
    std::fprintf(stderr, "orvalt-analyze: %s (%s)\nTry 'orvalt-analyze --help'.\n", message.c_str(),
                 "kinds: input, output, start, input-start; options: --dat DIR, --thd METHOD, --jobs N");
    return kExitUsage;
}

// Reads the first bytes of a frame file into `frame`; empty when it worked, else why not. A pipe
// or a device is read without waiting for more than it has.
std::string readFrame(const char *path, const KindName &kind, std::uint8_t *frame)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::string("cannot be read (") + std::strerror(errno) + ")";
    const auto bytes = static_cast<std::size_t>(kind.frameBytes);
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::read(fd, frame + got, bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            const int error = errno;
            ::close(fd);
            return std::string("cannot be read (") + std::strerror(error) + ")";
        }
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got < bytes)
        return std::to_string(got) + " bytes found, " + kind.name + " frames need " + std::to_string(bytes) +
               " bytes";
    return {};
}

// The folder of this program, where the shipped calibration files lie.
QString programDirectory(const char *argv0)
{
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.isEmpty() ? QFile::decodeName(argv0) : self).absolutePath();
}

// The processors that this process may run on (as taskset sets them) and that other programs
// leave free: threads beyond them only wait for a processor, and on a busy machine they cost more
// than they bring. The busy ones are the load of the last minute or, when fewer, the tasks
// running now (a build that has just ended weighs on the average for a minute more), spread
// evenly over the machine's processors.
int freeProcessors()
{
    const int online = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int processors = online;
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        processors = std::clamp(CPU_COUNT(&allowed), 1, online);
    double busy = 0;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        double load = 0;
        int running = 0;
        if (std::fscanf(f, "%lf %*f %*f %d", &load, &running) == 2 && load >= 0 && load < 1e6) {
            // The count of running tasks includes this one.
            busy = running >= 1 ? std::min(load, double(running - 1)) : load;
        }
        std::fclose(f);
    }
    const double share = std::clamp(busy / online, 0.0, 1.0);
    return std::max(1, static_cast<int>(processors * (1 - share) + 0.5));
}

bool writeAll(const std::string &text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size())
        return true;
    std::fprintf(stderr, "orvalt-analyze: cannot write the results (%s)\n", std::strerror(errno));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // No application object: the tool needs none, and making one would cost more than analyzing
    // a thousand frames.
    g_english = 1;

    QString datDir;
    QString method = QStringLiteral("IEC");
    int jobs = 0;
    std::vector<const char *> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dat" || arg == "--thd" || arg == "--jobs") {
            if (i + 1 >= argc)
                return usageError(arg + " needs a value");
            const char *value = argv[++i];
            if (arg == "--jobs") {
                const char *end = value + std::strlen(value);
                const auto [ptr, ec] = std::from_chars(value, end, jobs);
                if (ec != std::errc() || ptr != end || jobs < 1 || jobs > 64)
                    return usageError(std::string("--jobs needs a number from 1 to 64, not '") + value + "'");
            } else {
                // Any method text is taken as the settings would hold it: only "IEC" means IEC.
                (arg == "--dat" ? datDir : method) = QString::fromLocal8Bit(value);
            }
        } else if (arg == "-h" || arg == "--help" || arg == "--version") {
            std::fputs(arg == "--version" ? "orvalt-analyze " ORVALT_VERSION "\n" : kUsage, stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() < 2)
        return usageError("a kind and at least one frame file are needed");
    const KindName *kindName = nullptr;
    for (const KindName &k : kKinds) {
        if (std::strcmp(positional[0], k.name) == 0)
            kindName = &k;
    }
    if (!kindName)
        return usageError(std::string("unknown kind '") + positional[0] + "'");

    const std::size_t count = positional.size() - 1;
    if (jobs == 0)
        jobs = std::min(freeProcessors(), kMaxJobs);
    jobs =
        static_cast<int>(std::clamp<std::size_t>(count / kFramesPerJob, 1, static_cast<std::size_t>(jobs)));

    // Every frame is read and checked before any is analyzed, so a bad argument prints nothing
    // else; the first bad one in the order given is reported. All threads read.
    const auto frameBytes = static_cast<std::size_t>(kindName->frameBytes);
    // Left uninitialized: the threads that read the frames are the first to touch its pages.
    const std::unique_ptr<std::uint8_t[]> frames(new std::uint8_t[count * frameBytes]);
    std::vector<std::string> errors(count);
    std::atomic<std::size_t> nextFile{0};
    const auto readFiles = [&] {
        for (std::size_t begin; (begin = nextFile.fetch_add(kBlockFiles)) < count;) {
            for (std::size_t i = begin; i < std::min(count, begin + kBlockFiles); ++i)
                errors[i] = readFrame(positional[i + 1], *kindName, frames.get() + i * frameBytes);
        }
    };

    // Once all are read: the check, then the analyzer, which reads the calibration.
    int status = 0;
    std::unique_ptr<Kind> kind;
    const auto checkFrames = [&]() noexcept {
        for (std::size_t i = 0; i < count; ++i) {
            if (!errors[i].empty()) {
                std::fprintf(stderr, "orvalt-analyze: %s: %s\n", positional[i + 1], errors[i].c_str());
                status = kExitUsage;
                return;
            }
        }
        g_appDir =
            QDir(datDir.isEmpty() ? programDirectory(argv[0]) : datDir).absolutePath() + QLatin1Char('/');
        thdMethod = method;
        kind = kindName->make();
    };
    std::barrier allRead(jobs + 1, checkFrames);

    // Then the analyzing threads take the frames in blocks, in order, each block into a lane of
    // the ring; the carry-over step of each frame waits for the frame before.
    const std::size_t blocks = (count + kBlockFrames - 1) / kBlockFrames;
    std::vector<Lane> lanes(std::min(blocks, kLanesPerJob * static_cast<std::size_t>(jobs)));
    for (std::size_t l = 0; l < lanes.size(); ++l)
        lanes[l].freeFor.store(static_cast<std::uint32_t>(l));
    std::atomic<std::size_t> nextBlock{0};
    Counter carried{0};
    const auto analyzeFrames = [&] {
        readFiles();
        allRead.arrive_and_wait();
        if (!kind)
            return;
        const std::unique_ptr<FrameWork> work = kind->work();
        const bool carriesOver = kind->carriesOver();
        for (std::size_t b; (b = nextBlock.fetch_add(1)) < blocks;) {
            Lane &lane = lanes[b % lanes.size()];
            waitUntil(lane.freeFor, b);
            if (!lane.record) {
                lane.record = std::make_unique<TestRecord>();
                lane.json.reserve(kBlockFrames * kLineBytesHint);
            }
            // The block's frames are analyzed first, so that the next block's carry-over, which
            // waits for this one's, does not wait for the lines as well.
            const std::size_t first = b * kBlockFrames;
            const std::size_t n = std::min(count - first, kBlockFrames);
            for (std::size_t k = 0; k < n; ++k)
                work->analyze(k, frames.get() + (first + k) * frameBytes);
            if (carriesOver) {
                waitUntil(carried, first);
                for (std::size_t k = 0; k < n; ++k)
                    work->carryOver(k);
                advance(carried, first + n);
            }
            for (std::size_t k = 0; k < n; ++k) {
                Extras extras;
                work->store(k, *lane.record, extras);
                appendLine(lane.json, *lane.record, kind->section(), extras);
            }
            advance(lane.filled, b + 1);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back(analyzeFrames);

    // This thread reads too, then writes the lanes out in the order of the frames.
    readFiles();
    allRead.arrive_and_wait();
    if (kind) {
        for (std::size_t b = 0; b < blocks; ++b) {
            Lane &lane = lanes[b % lanes.size()];
            waitUntil(lane.filled, b + 1);
            // Nothing more can be written: the threads are not waited for.
            if (!writeAll(lane.json.text()))
                std::_Exit(kExitFailure);
            lane.json.clear();
            advance(lane.freeFor, b + lanes.size());
        }
    }
    for (std::thread &t : threads)
        t.join();
    if (status != 0)
        return status;
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "orvalt-analyze: cannot write the results (%s)\n", std::strerror(errno));
        return kExitFailure;
    }
    return 0;
}
