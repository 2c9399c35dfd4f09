// Re-analyzes captured mainframe frames with the calibration files of a folder and prints, per
// frame, one JSON line with what the matching test would store in its record section.
//
// A production line feeds it thousands of frames at a time, so the work is shared by several
// threads in plain steps, a round of frames at a time: the frames are analyzed in parallel, each on
// its own as each test run is; the input test's smoothing of Vrms, Arms and Power, which carries
// over from one frame to the next, is then applied in frame order; the lines are made in parallel
// and written out in the order of the frames. They are the same for any number of threads.
#include "analysis/StartAnalyzer.h"
#include "analysis/ThdMethod.h"
#include "control/TestKinds.h"
#include "platform/Language.h"
#include "record/JsonWriter.h"
#include "record/RecordExport.h"
#include "record/TestRecord.h"

#include "Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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
#include <semaphore>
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
// Frames of one round: enough to keep every thread busy while the round before is written out,
// few enough that a long run needs little memory.
constexpr std::size_t kRoundFrames = 128;
// Frames a thread takes at a time: small enough to share out evenly, large enough that taking
// them costs nothing beside the work.
constexpr std::size_t kBlockFrames = 4;
// Frame files a thread reads at a time.
constexpr std::size_t kBlockFiles = 16;
// About the length of an input frame's line, the kind a production line runs most: a block's text
// is given room at once rather than grown step by step.
constexpr std::size_t kLineBytesHint = 8192;

// The kinds as the catalogue names them, separated by `separator`.
std::string kindNames(const char *separator)
{
    std::string names;
    for (const TestKind &kind : TestKinds())
        names += (names.empty() ? "" : separator) + std::string(kind.name);
    return names;
}

const char *const kOptionsUsage =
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

// One line per frame, named as in the record.
void appendLine(JsonWriter &json, const TestRecord &record, const TestKind &kind, int cursorIndex)
{
    json.beginObject();
    WriteSectionMembers(json, record, kind.section);
    if (kind.setsCursor)
        json.member("cursorIndex", cursorIndex);
    if (kind.preheatTime)
        json.member("preheatTime", PreheatTime(record));
    json.endObject();
    json.lineBreak();
}

int usageError(const std::string &message)
{
    std::fprintf(stderr,
                 "orvalt-analyze: %s (kinds: %s; options: --dat DIR, --thd METHOD, --jobs N)\n"
                 "Try 'orvalt-analyze --help'.\n",
                 message.c_str(), kindNames(", ").c_str());
    return kExitUsage;
}

// Reads the first bytes of a frame file into `frame`; empty when it worked, else why not. A pipe
// or a device is read without waiting for more than it has.
std::string readFrame(const char *path, const TestKind &kind, std::uint8_t *frame)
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
            std::printf("Usage: orvalt-analyze KIND FRAME... [OPTION]...\n"
                        "Analyzes frame files (the raw bytes of the mainframe's answer) as the test of KIND\n"
                        "does and prints one JSON object per frame and line. KIND is %s.\n\n%s",
                        kindNames(", ").c_str(), kOptionsUsage);
            return 0;
        } else if (arg == "--version") {
            std::fputs("orvalt-analyze " ORVALT_VERSION "\n", stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() < 2)
        return usageError("a kind and at least one frame file are needed");
    const TestKind *kind = FindTestKind(std::string_view(positional[0]));
    if (!kind)
        return usageError(std::string("unknown kind '") + positional[0] + "'");

    const std::size_t count = positional.size() - 1;
    if (jobs == 0)
        jobs = std::min(freeProcessors(), kMaxJobs);
    jobs =
        static_cast<int>(std::clamp<std::size_t>(count / kFramesPerJob, 1, static_cast<std::size_t>(jobs)));

    // Every frame is read and checked before any is analyzed, so a bad argument prints nothing
    // else; the first bad one in the order given is reported. All threads read.
    const auto frameBytes = static_cast<std::size_t>(kind->frameBytes);
    // Left uninitialized: the threads that read the frames are the first to touch its pages.
    const std::unique_ptr<std::uint8_t[]> frames(new std::uint8_t[count * frameBytes]);
    std::vector<std::string> errors(count);
    std::atomic<std::size_t> nextFile{0};
    const auto readFiles = [&] {
        for (std::size_t begin; (begin = nextFile.fetch_add(kBlockFiles)) < count;) {
            for (std::size_t i = begin; i < std::min(count, begin + kBlockFiles); ++i)
                errors[i] = readFrame(positional[i + 1], *kind, frames.get() + i * frameBytes);
        }
    };

    // The steps of a round and what they share. Between two steps every analyzing thread waits at
    // the barrier, whose completion, on one thread alone, does what must go in frame order. This
    // thread writes each round's lines out while the next round is analyzed.
    const std::size_t rounds = (count + kRoundFrames - 1) / kRoundFrames;
    const std::size_t roundFrames = std::min(count, kRoundFrames);
    const std::size_t roundBlocks = (roundFrames + kBlockFrames - 1) / kBlockFrames;
    std::unique_ptr<FrameAnalysis> fresh;
    std::vector<std::unique_ptr<FrameAnalysis>> analyses(roundFrames);
    std::vector<int> cursors(roundFrames, 0);
    // The lines of two rounds: one is written out while the other is made.
    std::vector<JsonWriter> lines[2] = {std::vector<JsonWriter>(roundBlocks),
                                        std::vector<JsonWriter>(roundBlocks)};
    std::binary_semaphore made[2]{std::binary_semaphore(0), std::binary_semaphore(0)};
    std::binary_semaphore written[2]{std::binary_semaphore(1), std::binary_semaphore(1)};
    std::binary_semaphore checked(0);
    std::atomic<std::size_t> nextAnalysis{0};
    std::atomic<std::size_t> nextBlock{0};
    std::size_t round = 0;
    int status = 0;
    enum class Step { Read, Analyze, Make } step = Step::Read;
    const auto framesOf = [&](std::size_t r) { return std::min(count - r * kRoundFrames, kRoundFrames); };

    const auto betweenSteps = [&]() noexcept {
        switch (step) {
        case Step::Read:
            // All frames are read: the check, then the analyzer, which reads the calibration.
            step = Step::Analyze;
            for (std::size_t i = 0; i < count; ++i) {
                if (!errors[i].empty()) {
                    std::fprintf(stderr, "orvalt-analyze: %s: %s\n", positional[i + 1], errors[i].c_str());
                    status = kExitUsage;
                    checked.release();
                    return;
                }
            }
            g_appDir =
                QDir(datDir.isEmpty() ? programDirectory(argv[0]) : datDir).absolutePath() + QLatin1Char('/');
            thdMethod = method;
            fresh = kind->makeAnalysis();
            checked.release();
            break;
        case Step::Analyze:
            for (std::size_t k = 0; k < framesOf(round); ++k)
                analyses[k]->carryOver();
            // The lines are made where those of two rounds before were, once they are out.
            written[round % 2].acquire();
            step = Step::Make;
            break;
        case Step::Make:
            made[round % 2].release();
            ++round;
            nextAnalysis = 0;
            nextBlock = 0;
            step = Step::Analyze;
            break;
        }
    };
    std::barrier stepDone(jobs, betweenSteps);

    const auto work = [&] {
        readFiles();
        stepDone.arrive_and_wait();
        if (!fresh)
            return;
        auto record = std::make_unique<TestRecord>();
        while (round < rounds) {
            const std::size_t first = round * kRoundFrames;
            const std::size_t n = framesOf(round);
            // Each frame gets an analyzer of its own, as each test run does, without reading the
            // calibration file again.
            for (std::size_t k; (k = nextAnalysis.fetch_add(kBlockFrames)) < n;) {
                for (std::size_t j = k; j < std::min(n, k + kBlockFrames); ++j) {
                    if (analyses[j])
                        analyses[j]->renew(*fresh);
                    else
                        analyses[j] = fresh->clone();
                    analyses[j]->analyze(frames.get() + (first + j) * frameBytes);
                }
            }
            stepDone.arrive_and_wait();
            // Every store fills the whole section that the line is written from, so one record
            // serves all the frames a thread makes lines of.
            std::vector<JsonWriter> &roundLines = lines[round % 2];
            for (std::size_t b; (b = nextBlock.fetch_add(1)) * kBlockFrames < n;) {
                JsonWriter &json = roundLines[b];
                json.reserve(kBlockFrames * kLineBytesHint);
                for (std::size_t j = b * kBlockFrames; j < std::min(n, (b + 1) * kBlockFrames); ++j) {
                    cursors[j] = 0;
                    analyses[j]->store(*record, cursors[j]);
                    appendLine(json, *record, *kind, cursors[j]);
                }
            }
            stepDone.arrive_and_wait();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back(work);

    checked.acquire();
    if (fresh) {
        for (std::size_t r = 0; r < rounds; ++r) {
            made[r % 2].acquire();
            for (JsonWriter &json : lines[r % 2]) {
                // Nothing more can be written: the threads are not waited for.
                if (!writeAll(json.text()))
                    std::_Exit(kExitFailure);
                json.clear();
            }
            written[r % 2].release();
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
