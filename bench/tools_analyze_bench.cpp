// orvalt-analyze as a production line runs it: one call over 1000 input frames of the simulated
// bench, timed as a whole process from its start to its exit, with its output going to a file.
// The goal is at most 15 us per frame; "of_goal" gives the time per frame as a fraction of it
// (1 or less is within the goal). The wall time depends on how many processors are free; the
// processor time beside it does not.
#include "link/Protocol.h"
#include "sim/FrameSynth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kFrames = 1000;
constexpr double kGoalMicrosecondsPerFrame = 15.0;

// The frames as files in a folder of their own, made once.
class FrameFolder {
public:
    FrameFolder()
    {
        char pattern[] = "/tmp/orvalt-analyze-bench-XXXXXX";
        dir = mkdtemp(pattern);
        FrameSynth synth;
        std::vector<std::uint8_t> frame(kInputFrameBytes);
        for (int i = 0; i < kFrames; ++i) {
            synth.inputFrame(frame.data());
            paths.push_back(dir + "/frame" + std::to_string(i) + ".bin");
            std::FILE *f = std::fopen(paths.back().c_str(), "wb");
            std::fwrite(frame.data(), 1, frame.size(), f);
            std::fclose(f);
        }
        output = dir + "/out.jsonl";
    }
    ~FrameFolder()
    {
        for (const std::string &p : paths)
            std::remove(p.c_str());
        std::remove(output.c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
    std::vector<std::string> paths;
    std::string output;
};

struct Times {
    double wall = -1; // negative when the tool failed
    double cpu = 0;   // user and system time of all its threads
};

// Runs the tool once.
Times runTool(const FrameFolder &frames, const std::vector<std::string> &options)
{
    std::vector<std::string> args = {ORVALT_BIN_DIR "/orvalt-analyze", "input"};
    args.insert(args.end(), frames.paths.begin(), frames.paths.end());
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Each run writes a file of its own, as each batch of a production line does. Truncating the
    // last run's file instead would time the file system: ext4 starts writing a file's data out
    // when a file that was truncated to nothing is closed, which alone costs about as much as the
    // analysis of the whole batch.
    std::remove(frames.output.c_str());
    posix_spawn_file_actions_addopen(&files, 1, frames.output.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    int status = 0;
    rusage usage{};
    if (spawned == 0)
        wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&files);
    Times t;
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return t;
    t.wall = std::chrono::duration<double>(end - start).count();
    const auto seconds = [](const timeval &v) { return static_cast<double>(v.tv_sec) + v.tv_usec * 1e-6; };
    t.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return t;
}

void run(benchmark::State &state, const std::vector<std::string> &options)
{
    static FrameFolder frames;
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        const Times t = runTool(frames, options);
        if (t.wall < 0) {
            state.SkipWithError("orvalt-analyze failed");
            return;
        }
        state.SetIterationTime(t.wall);
        wall += t.wall;
        cpu += t.cpu;
    }
    const double perRun = 1e6 / static_cast<double>(state.iterations()) / kFrames;
    state.counters["us_per_frame"] = wall * perRun;
    state.counters["of_goal"] = wall * perRun / kGoalMicrosecondsPerFrame;
    // Processor time over all threads: what the work costs whatever else the machine runs.
    state.counters["cpu_us_per_frame"] = cpu * perRun;
}

void AnalyzeThousandInputFrames(benchmark::State &state)
{
    run(state, {});
}
// On a shared machine the best of several repetitions (--benchmark_repetitions=N) comes nearest
// to what the tool costs on a bench of its own.
double fastest(const std::vector<double> &runs)
{
    return *std::min_element(runs.begin(), runs.end());
}

BENCHMARK(AnalyzeThousandInputFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->ComputeStatistics("min", fastest);

// The same on one thread, where std::to_chars sets the pace.
void AnalyzeThousandInputFramesOneThread(benchmark::State &state)
{
    run(state, {"--jobs", "1"});
}
BENCHMARK(AnalyzeThousandInputFramesOneThread)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->ComputeStatistics("min", fastest);

} // namespace

BENCHMARK_MAIN();
