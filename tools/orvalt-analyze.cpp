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

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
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
// Frames analyzed before their lines are written, per thread: enough to keep every thread busy,
// few enough that a long run needs little memory.
constexpr std::size_t kChunkFramesPerJob = 8;
// Frames a thread takes at a time: small enough to share out evenly, large enough that taking
// them costs nothing beside the work.
constexpr std::size_t kBlockFrames = 4;
// Frame files a thread reads at a time.
constexpr std::size_t kBlockFiles = 16;
// About the length of an input frame's line, the kind a production line runs most: a lane's text
// is given room for its block at once rather than grown step by step.
constexpr std::size_t kLineBytesHint = 8192;

const char *const kUsage =
    "usage: orvalt-analyze input|output|start|input-start FRAME... [--dat DIR] [--thd METHOD] [--jobs N]\n"
    "  --dat DIR     the folder with dat1.dat, dat2.dat and dat3.dat (default: the tool's own)\n"
    "  --thd METHOD  the THD method as the settings store it: exactly \"IEC\" (the default) for\n"
    "                IEC, any other text for CSA\n"
    "  --jobs N      threads to use, 1 to 64 (default: one per processor that other programs\n"
    "                leave free, at most 8)\n";

// Runs a job over the items 0 to n - 1 on a fixed set of threads. The items go out in small
// blocks that each thread takes in turn as it is free, so that a thread the system holds back
// (on a busy machine) leaves the rest of the work to the others. The calling thread takes part,
// and run() returns as soon as every block is done: a thread that wakes up late finds the work
// gone and is not waited for.
class Workers {
public:
    using Job = std::function<void(std::size_t begin, std::size_t end)>;

    explicit Workers(int count)
    {
        for (int w = 1; w < count; ++w)
            threads.emplace_back([this] { serve(); });
    }
    ~Workers()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread &t : threads)
            t.join();
    }
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;

    void run(std::size_t n, std::size_t blockItems, const Job &work)
    {
        Round round;
        {
            std::lock_guard lock(mutex);
            round = {++generation, &work, n, blockItems};
            current = round;
            done = 0;
            cursor = std::uint64_t(round.generation) << 32;
        }
        if (!threads.empty())
            wake.notify_all();
        takeBlocks(round);
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done == n; });
    }

private:
    // One call of run(): what a thread needs to take part in it.
    struct Round {
        std::uint32_t generation = 0;
        const Job *job = nullptr;
        std::size_t items = 0;
        std::size_t block = 1;
    };

    // Takes blocks of the round until none is left. The cursor holds the round's generation
    // beside the next item, so a thread still holding an older round takes nothing of a new one.
    void takeBlocks(const Round &round)
    {
        std::uint64_t c = cursor.load();
        for (;;) {
            const std::size_t begin = c & 0xffffffffu;
            if ((c >> 32) != round.generation || begin >= round.items)
                return;
            if (!cursor.compare_exchange_weak(c, c + round.block))
                continue;
            const std::size_t end = std::min(begin + round.block, round.items);
            (*round.job)(begin, end);
            std::lock_guard lock(mutex);
            done += end - begin;
            if (done == round.items)
                finished.notify_one();
            c = cursor.load();
        }
    }
    void serve()
    {
        std::uint32_t seen = 0;
        for (;;) {
            Round round;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || current.generation != seen; });
                if (stopping)
                    return;
                round = current;
                seen = round.generation;
            }
            takeBlocks(round);
        }
    }

    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    Round current;
    std::uint32_t generation = 0;
    std::size_t done = 0;
    std::atomic<std::uint64_t> cursor{0};
    bool stopping = false;
};

// The lines of one block of frames and the record they are written from, on cache lines of
// their own: threads append to neighbouring blocks at the same time.
struct alignas(64) Lane {
    JsonWriter json;
    // Made by the first thread that writes the lane. Every store fills the whole section that
    // the line is written from, so one record serves all the lane's frames.
    std::unique_ptr<TestRecord> record;
};

// What the tests store besides the record's section: the cursor they set and, for the start
// test, the preheat time the start page shows.
struct Extras {
    int cursorIndex = 0;
    bool hasCursor = false;
    bool hasPreheat = false;
};

// One kind of frame. Its analyzer is made once, reading the calibration; each frame gets a copy
// of it as it was made, as each test run gets a new analyzer, without reading the file again.
class Kind {
public:
    virtual ~Kind() = default;
    virtual SectionFlags section() const = 0;
    // For a kind whose results carry over from frame to frame: room for that many frames at a
    // time, the analysis of frame i (frames of different slots at the same time), then the carry
    // over, called for each slot in frame order.
    virtual bool carriesOver() const { return false; }
    virtual void reserve(std::size_t) {}
    virtual void analyze(std::size_t, const std::uint8_t *) {}
    virtual void carryOver(std::size_t) {}
    // The results of frame i into the record's section (analyzing the frame first unless the
    // kind carries over); frames of different slots at the same time.
    virtual void store(std::size_t i, const std::uint8_t *frame, TestRecord &record, Extras &extras) = 0;
};

class InputKind : public Kind {
public:
    SectionFlags section() const override { return SectionInput; }
    bool carriesOver() const override { return true; }
    void reserve(std::size_t frames) override { analyzers.resize(frames, fresh); }
    void analyze(std::size_t i, const std::uint8_t *frame) override
    {
        analyzers[i] = fresh;
        analyzers[i].Analyze(frame);
    }
    // Vrms, Arms and Power are smoothed with the frames before; only this step runs in order.
    void carryOver(std::size_t i) override { SmoothInputReadings(analyzers[i]); }
    void store(std::size_t i, const std::uint8_t *, TestRecord &record, Extras &) override
    {
        StoreSmoothedInputResults(analyzers[i], record);
    }

private:
    InputAnalyzer fresh;
    std::vector<InputAnalyzer> analyzers;
};

// A kind whose frames stand on their own: each is analyzed and stored in one step.
template <typename Analyzer, SectionFlags Section, void (*Store)(const Analyzer &, TestRecord &, Extras &)>
class SingleFrameKind : public Kind {
public:
    SectionFlags section() const override { return Section; }
    void store(std::size_t, const std::uint8_t *frame, TestRecord &record, Extras &extras) override
    {
        Analyzer analyzer = fresh;
        analyzer.Analyze(frame);
        Store(analyzer, record, extras);
    }

private:
    Analyzer fresh;
};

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

using OutputKind = SingleFrameKind<OutputAnalyzer, SectionOutput, storeOutput>;
using StartKind = SingleFrameKind<StartAnalyzer, SectionStart, storeStart>;
using InputStartKind = SingleFrameKind<CInStartchar, SectionInputStart, storeInputStart>;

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
    std::fprintf(stderr, "orvalt-analyze: %s (%s)\n", message.c_str(),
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
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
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
    Workers workers(jobs);

    // Every frame is read and checked before any is analyzed, so a bad argument prints nothing
    // else; the first bad one in the order given is reported.
    const auto frameBytes = static_cast<std::size_t>(kindName->frameBytes);
    std::vector<std::uint8_t> frames(count * frameBytes);
    std::vector<std::string> errors(count);
    workers.run(count, kBlockFiles, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            errors[i] = readFrame(positional[i + 1], *kindName, frames.data() + i * frameBytes);
    });
    for (std::size_t i = 0; i < count; ++i) {
        if (!errors[i].empty()) {
            std::fprintf(stderr, "orvalt-analyze: %s: %s\n", positional[i + 1], errors[i].c_str());
            return kExitUsage;
        }
    }

    g_appDir = QDir(datDir.isEmpty() ? programDirectory(argv[0]) : datDir).absolutePath() + QLatin1Char('/');
    thdMethod = method;
    const std::unique_ptr<Kind> kind = kindName->make();

    const std::size_t chunk = std::min(count, kChunkFramesPerJob * static_cast<std::size_t>(jobs));
    if (kind->carriesOver())
        kind->reserve(chunk);
    std::vector<Lane> lines((chunk + kBlockFrames - 1) / kBlockFrames);
    for (std::size_t first = 0; first < count; first += chunk) {
        const std::size_t n = std::min(chunk, count - first);
        const std::uint8_t *const chunkFrames = frames.data() + first * frameBytes;
        if (kind->carriesOver()) {
            workers.run(n, kBlockFrames, [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i)
                    kind->analyze(i, chunkFrames + i * frameBytes);
            });
            for (std::size_t i = 0; i < n; ++i)
                kind->carryOver(i);
        }
        workers.run(n, kBlockFrames, [&](std::size_t begin, std::size_t end) {
            Lane &lane = lines[begin / kBlockFrames];
            if (!lane.record) {
                lane.record = std::make_unique<TestRecord>();
                lane.json.reserve(kBlockFrames * kLineBytesHint);
            }
            for (std::size_t i = begin; i < end; ++i) {
                Extras extras;
                kind->store(i, chunkFrames + i * frameBytes, *lane.record, extras);
                appendLine(lane.json, *lane.record, kind->section(), extras);
            }
        });
        for (std::size_t b = 0; b * kBlockFrames < n; ++b) {
            if (!writeAll(lines[b].json.text()))
                return kExitFailure;
            lines[b].json.clear();
        }
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "orvalt-analyze: cannot write the results (%s)\n", std::strerror(errno));
        return kExitFailure;
    }
    return 0;
}
