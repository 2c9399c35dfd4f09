// Live publishing's two figures, against a broker of the benchmark's own on loopback:
// - HandOver: what publishing a completed test costs the user-interface thread, as the window
//   does it once the test's page is shown: the message's copy of the record and the hand-over to
//   the publisher's thread, while that thread writes the messages before it. Reports the mean,
//   the 99th percentile and the longest call as ratios to the 1 ms allowed, and the longest
//   processor time of a call (on a loaded machine the longest wall time is the scheduler's).
// - Throughput: how many input-test results one bench can publish a second, from the hand-over to
//   the broker's acknowledgement at quality of service 1, and the size of one message.
#include "limits/Verdict.h"
#include "live/LivePublisher.h"
#include "tests/support/TempMosquitto.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// An input test's record with every value of its section set, so that the message is as long as
// a real one.
TestRecord measuredRecord()
{
    TestRecord r;
    for (int i = 0; i < 256; ++i) {
        r.inputVoltageWave[i] = 311.1f * float(std::sin(double(i) * 0.0245437));
        r.inputCurrentWave[i] = 0.2317f * float(std::sin(double(i) * 0.0245437 - 0.1));
    }
    for (int i = 0; i < 41; ++i) {
        r.inputCurrentHarmonics[i] = 0.16f / float(i + 1);
        r.inputVoltageHarmonics[i] = 220.0f / float((i + 1) * (i + 1));
    }
    r.Vrms = 220.13f;
    r.Arms = 0.16271f;
    r.Power = 35.217f;
    r.Freq = 50.01f;
    return r;
}

struct Setup {
    TempMosquitto broker;
    QTemporaryDir data;
    LivePublisher::Options options;
    QString why;

    bool start()
    {
        if (!broker.start()) {
            why = broker.why();
            return false;
        }
        options.settings.enabled = true;
        options.settings.host = QStringLiteral("127.0.0.1");
        options.settings.port = broker.port();
        options.settings.topic = QStringLiteral("orvalt/bench");
        options.settings.station = QStringLiteral("bench");
        options.settings.dataFolder = data.path();
        return true;
    }
};

void BM_HandOver(benchmark::State &state)
{
    Setup setup;
    if (!setup.start()) {
        state.SkipWithError(setup.why.toStdString().c_str());
        return;
    }
    LivePublisher publisher(setup.options);
    const TestRecord record = measuredRecord();
    ProductRecord product;
    product.type = QStringLiteral("T8-36W");
    Verdict verdict;
    verdict.outcome = VerdictOutcome::Pass;
    std::vector<double> samples;
    double longestCpu = 0;
    for (auto _ : state) {
        const double cpuBefore = threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        publisher.publishTest(MakeLiveTest(SectionInput, record, product, QStringLiteral("COM1"), verdict,
                                           QString(), QDateTime::currentDateTimeUtc()));
        const double ms = double(clock.nsecsElapsed()) * 1e-6;
        state.SetIterationTime(ms * 1e-3);
        samples.push_back(ms);
        longestCpu = std::max(longestCpu, threadCpuMs() - cpuBefore);
        ++product.number;
    }
    if (!publisher.waitUntilDelivered(120000))
        state.SkipWithError("the broker did not take every message");
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["mean_over_1ms"] =
        std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
    state.counters["p99_over_1ms"] = samples[samples.size() * 99 / 100];
    state.counters["longest_over_1ms"] = samples.back();
    state.counters["longest_cpu_ms"] = longestCpu;
}

void BM_Throughput(benchmark::State &state)
{
    Setup setup;
    if (!setup.start()) {
        state.SkipWithError(setup.why.toStdString().c_str());
        return;
    }
    const TestRecord record = measuredRecord();
    ProductRecord product;
    product.type = QStringLiteral("T8-36W");
    Verdict verdict;
    verdict.outcome = VerdictOutcome::Pass;
    const int batch = int(state.range(0));
    std::size_t bytes = 0;
    LivePublisher publisher(setup.options);
    if (!publisher.waitUntilDelivered(30000)) {
        state.SkipWithError("no connection to the broker");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < batch; ++i) {
            LiveTest t = MakeLiveTest(SectionInput, record, product, QStringLiteral("COM1"), verdict,
                                      QString(), QDateTime::currentDateTimeUtc());
            if (bytes == 0)
                bytes = LiveResultJson(t, setup.options.settings.station).size();
            publisher.publishTest(std::move(t));
            ++product.number;
        }
        if (!publisher.waitUntilDelivered(120000)) {
            state.SkipWithError("the broker did not take every message");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * batch);
    state.counters["message_bytes"] = double(bytes);
}

BENCHMARK(BM_HandOver)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_Throughput)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
