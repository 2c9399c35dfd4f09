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

const char *const kUsage =
    "usage: orvalt-analyze input|output|start|input-start FRAME... [--dat DIR] [--thd METHOD] [--jobs N]\n"
    "  --dat DIR     the folder with dat1.dat, dat2.dat and dat3.dat (default: the tool's own)\n"
    "  --thd METHOD  the THD method as the settings store it: exactly \"IEC\" (the default) for\n"
    "                IEC, any other text for CSA\n"
    "  --jobs N      threads to use, 1 to 64 (default: one per processor that other programs\n"
    "                leave free, at most 8)\n";

// Runs a job over the items 0 to n - 1 on a fixed set of threads. The items go out in small
// blocks that each thread takes in turn as it is free, so that a thread the system holds back
// (on a busy machine) leaves the rest of the work to the others. The calling thread takes part;
// run() returns when every block is done.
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
        {
            std::lock_guard lock(mutex);
            job = &work;
            items = n;
            block = blockItems;
            next = 0;
            pending = threads.size();
            ++generation;
        }
        wake.notify_all();
        takeBlocks();
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return pending == 0; });
        job = nullptr;
    }

private:
    void takeBlocks()
    {
        for (;;) {
            const std::size_t begin = next.fetch_add(block);
            if (begin >= items)
                return;
            (*job)(begin, std::min(begin + block, items));
        }
    }
    void serve()
    {
        std::size_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || generation != seen; });
                if (stopping)
                    return;
                seen = generation;
            }
            takeBlocks();
            {
                std::lock_guard lock(mutex);
                --pending;
            }
            finished.notify_one();
        }
    }

    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    const Job *job = nullptr;
    std::size_t items = 0;
    std::size_t block = 1;
    std::atomic<std::size_t> next{0};
    std::size_t generation = 0;
    std::size_t pending = 0;
    bool stopping = false;
};

// The lines of one block of frames, on cache lines of their own: threads append to neighbouring
// blocks at the same time.
struct alignas(64) Lane {
    JsonWriter json;
};

// What the tests store besides the record's section: the cursor they set and, for the start
// test, the preheat time the start page shows.
struct Extras {
    int cursorIndex = 0;
    bool hasCursor = false;
    bool hasPreheat = false;
};

// One frame on its way through: its record section and what else is printed for it.
struct Slot {
    std::unique_ptr<TestRecord> record = std::make_unique<TestRecord>();
    Extras extras;
};

// One kind of frame. Its analyzer is made once, reading the calibration; each frame gets a copy
// of it as it was made, as each test run gets a new analyzer, without reading the file again.
class Kind {
public:
    virtual ~Kind() = default;
    virtual SectionFlags section() const = 0;
    // Room for that many frames at a time.
    virtual void reserve(std::size_t frames) = 0;
    // Analyzes the frame of slot i; frames of different slots may be analyzed at the same time.
    virtual void analyze(std::size_t i, const std::uint8_t *frame, Slot &slot) = 0;
    // For a kind whose results carry over from frame to frame: called for each slot in frame
    // order after analyze().
    virtual void carryOver(std::size_t, Slot &) {}
    virtual bool carriesOver() const { return false; }
};

class InputKind : public Kind {
public:
    SectionFlags section() const override { return SectionInput; }
    void reserve(std::size_t frames) override { analyzers.resize(frames, fresh); }
    void analyze(std::size_t i, const std::uint8_t *frame, Slot &) override
    {
        analyzers[i] = fresh;
        analyzers[i].Analyze(frame);
    }
    // Reading Vrms, Arms and Power smooths them with the frames before.
    void carryOver(std::size_t i, Slot &slot) override { StoreInputResults(analyzers[i], *slot.record); }
    bool carriesOver() const override { return true; }

private:
    InputAnalyzer fresh;
    std::vector<InputAnalyzer> analyzers;
};

// A kind whose frames stand on their own: each is analyzed and stored in one step.
template <typename Analyzer, SectionFlags Section, void (*Store)(const Analyzer &, Slot &)>
class SingleFrameKind : public Kind {
public:
    SectionFlags section() const override { return Section; }
    void reserve(std::size_t) override {}
    void analyze(std::size_t, const std::uint8_t *frame, Slot &slot) override
    {
        Analyzer analyzer = fresh;
        analyzer.Analyze(frame);
        Store(analyzer, slot);
    }

private:
    Analyzer fresh;
};

void storeOutput(const OutputAnalyzer &analyzer, Slot &slot)
{
    StoreOutputResults(analyzer, *slot.record);
}

void storeStart(const StartAnalyzer &analyzer, Slot &slot)
{
    StoreStartResults(analyzer, *slot.record, slot.extras.cursorIndex);
    slot.extras.hasCursor = slot.extras.hasPreheat = true;
}

void storeInputStart(const CInStartchar &analyzer, Slot &slot)
{
    StoreInputStartResults(analyzer, *slot.record, slot.extras.cursorIndex);
    slot.extras.hasCursor = true;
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

// The processors that other programs leave free, by the load of the last minute: threads beyond
// them only wait for a processor, and on a busy machine they cost more than they bring.
int freeProcessors()
{
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    double load = 0;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1 || !(load >= 0 && load < 1e6))
            load = 0;
        std::fclose(f);
    }
    return std::max(1, processors - static_cast<int>(load));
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
    kind->reserve(chunk);
    std::vector<Slot> inFlight(chunk);
    std::vector<Lane> lines((chunk + kBlockFrames - 1) / kBlockFrames);
    for (std::size_t first = 0; first < count; first += chunk) {
        const std::size_t n = std::min(chunk, count - first);
        workers.run(n, kBlockFrames, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                kind->analyze(i, frames.data() + (first + i) * frameBytes, inFlight[i]);
        });
        if (kind->carriesOver()) {
            for (std::size_t i = 0; i < n; ++i)
                kind->carryOver(i, inFlight[i]);
        }
        workers.run(n, kBlockFrames, [&](std::size_t begin, std::size_t end) {
            JsonWriter &json = lines[begin / kBlockFrames].json;
            for (std::size_t i = begin; i < end; ++i)
                appendLine(json, *inFlight[i].record, kind->section(), inFlight[i].extras);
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
