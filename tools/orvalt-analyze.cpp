// Re-analyzes captured mainframe frames with the calibration files of a folder and prints, per
// frame, one JSON line with what the matching test would store in its record section.
#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "analysis/ThdMethod.h"
#include "platform/Language.h"
#include "record/TestRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kExitUsage = 2;

const char *const kUsage =
    "usage: orvalt-analyze input|output|start|input-start FRAME... [--dat DIR] [--thd IEC|CSA]\n";

// One JSON object on one line; floats keep every digit a float has.
class JsonLine {
public:
    JsonLine() { text = "{"; }
    void number(const char *key, float value)
    {
        beginKey(key);
        appendFloat(value);
    }
    void integer(const char *key, long value)
    {
        beginKey(key);
        text += std::to_string(value);
    }
    template <typename T>
    void array(const char *key, const T *values, int count)
    {
        beginKey(key);
        text += '[';
        for (int i = 0; i < count; ++i) {
            if (i)
                text += ',';
            if constexpr (std::is_floating_point_v<T>)
                appendFloat(values[i]);
            else
                text += std::to_string(values[i]);
        }
        text += ']';
    }
    std::string finish() { return text + "}\n"; }

private:
    void beginKey(const char *key)
    {
        if (text.size() > 1)
            text += ',';
        text += '"';
        text += key;
        text += "\":";
    }
    void appendFloat(float value)
    {
        // JSON has no NaN or infinity; a calibration file can still produce them.
        if (!std::isfinite(value)) {
            text += "null";
            return;
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
        text += buffer;
    }
    std::string text;
};

std::string inputJson(const std::uint8_t *frame)
{
    InputAnalyzer analyzer;
    analyzer.Analyze(frame);
    auto record = std::make_unique<TestRecord>();
    StoreInputResults(analyzer, *record);
    const TestRecord &r = *record;
    JsonLine j;
    j.number("Vrms", r.Vrms);
    j.number("Arms", r.Arms);
    j.number("Armshf", r.Armshf);
    j.number("Power", r.Power);
    j.number("Freq", r.Freq);
    j.number("Vp", r.Vp);
    j.number("Ap", r.Ap);
    j.number("Vthd", r.Vthd);
    j.number("Athd", r.Athd);
    j.array("inputVoltageHarmonics", r.inputVoltageHarmonics, 41);
    j.array("inputCurrentHarmonics", r.inputCurrentHarmonics, 41);
    j.array("inputVoltageWave", r.inputVoltageWave, 256);
    j.array("inputCurrentWave", r.inputCurrentWave, 256);
    j.number("startPhase", r.startPhase);
    j.number("peakPhase", r.peakPhase);
    j.number("endPhase", r.endPhase);
    return j.finish();
}

std::string outputJson(const std::uint8_t *frame)
{
    OutputAnalyzer analyzer;
    analyzer.Analyze(frame);
    auto record = std::make_unique<TestRecord>();
    StoreOutputResults(analyzer, *record);
    const TestRecord &r = *record;
    JsonLine j;
    j.number("Vlrms", r.Vlrms);
    j.number("Afrms", r.Afrms);
    j.number("Alrms", r.Alrms);
    j.number("Akrms", r.Akrms);
    j.number("Vlp", r.Vlp);
    j.number("Afp", r.Afp);
    j.number("Alp", r.Alp);
    j.number("Akp", r.Akp);
    j.number("lampCurrentValleyDiff", r.lampCurrentValleyDiff);
    j.number("Vlrmshf", r.Vlrmshf);
    j.number("Afrmshf", r.Afrmshf);
    j.number("Alrmshf", r.Alrmshf);
    j.number("Akrmshf", r.Akrmshf);
    j.number("Vlcfhf", r.Vlcfhf);
    j.number("Afcfhf", r.Afcfhf);
    j.number("Alcfhf", r.Alcfhf);
    j.number("Akcfhf", r.Akcfhf);
    j.array("lampVoltageWaveA", r.lampVoltageWaveA, 300);
    j.array("filamentCurrentWaveA", r.filamentCurrentWaveA, 300);
    j.array("lampCurrentWaveA", r.lampCurrentWaveA, 300);
    j.array("cathodeCurrentWaveA", r.cathodeCurrentWaveA, 300);
    j.array("lampVoltageWaveB", r.lampVoltageWaveB, 300);
    j.array("filamentCurrentWaveB", r.filamentCurrentWaveB, 300);
    j.array("lampCurrentWaveB", r.lampCurrentWaveB, 300);
    j.array("cathodeCurrentWaveB", r.cathodeCurrentWaveB, 300);
    j.number("Pout", r.Pout);
    j.number("oscFreq", r.oscFreq);
    return j.finish();
}

std::string startJson(const std::uint8_t *frame)
{
    StartAnalyzer analyzer;
    analyzer.Analyze(frame);
    auto record = std::make_unique<TestRecord>();
    int cursorIndex = 0;
    StoreStartResults(analyzer, *record, cursorIndex);
    const TestRecord &r = *record;
    JsonLine j;
    j.number("startVlPeak", r.startVlPeak);
    j.number("startAfPeak", r.startAfPeak);
    j.number("startAlPeak", r.startAlPeak);
    j.number("startAkPeak", r.startAkPeak);
    j.number("startVlPeakTime", r.startVlPeakTime);
    j.number("startAfPeakTime", r.startAfPeakTime);
    j.number("startAlPeakTime", r.startAlPeakTime);
    j.number("startAkPeakTime", r.startAkPeakTime);
    j.integer("cursorIndex", cursorIndex);
    j.array("startVlWave", r.startVlWave, 500);
    j.array("startAfWave", r.startAfWave, 500);
    j.array("startAlWave", r.startAlWave, 500);
    j.array("startAkWave", r.startAkWave, 500);
    j.number("preheatTime", PreheatTime(r));
    return j.finish();
}

std::string inputStartJson(const std::uint8_t *frame)
{
    CInStartchar analyzer;
    analyzer.Analyze(frame);
    auto record = std::make_unique<TestRecord>();
    int cursorIndex = 0;
    StoreInputStartResults(analyzer, *record, cursorIndex);
    const TestRecord &r = *record;
    JsonLine j;
    j.number("inStartVp", r.inStartVp);
    j.number("inStartAp", r.inStartAp);
    j.number("inStartVpTime", r.inStartVpTime);
    j.number("inStartApTime", r.inStartApTime);
    j.integer("cursorIndex", cursorIndex);
    j.array("inStartVoltageWave", r.inStartVoltageWave, CInStartchar::kSamples);
    j.array("inStartCurrentWave", r.inStartCurrentWave, CInStartchar::kSamples);
    return j.finish();
}

struct Kind {
    const char *name;
    int frameBytes;
    std::string (*analyze)(const std::uint8_t *);
};

// clang-format off
const Kind kKinds[] = {
    {"input", InputAnalyzer::kFrameBytes, inputJson},
    {"output", OutputAnalyzer::kFrameBytes, outputJson},
    {"start", StartAnalyzer::kFrameBytes, startJson},
    {"input-start", CInStartchar::kFrameBytes, inputStartJson},
};
// clang-format on

int usageError(const QString &message)
{
    std::fprintf(stderr, "orvalt-analyze: %s (%s)\n", message.toLocal8Bit().constData(),
                 "kinds: input, output, start, input-start; options: --dat DIR, --thd IEC|CSA");
    return kExitUsage;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The application object takes the user's locale; JSON numbers need a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    g_english = 1;

    QString datDir = QCoreApplication::applicationDirPath();
    QString method = QStringLiteral("IEC");
    QStringList positional;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--dat") || arg == QLatin1String("--thd")) {
            if (i + 1 >= args.size())
                return usageError(arg + QStringLiteral(" needs a value"));
            (arg == QLatin1String("--dat") ? datDir : method) = args[++i];
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            positional << arg;
        }
    }
    if (method != QLatin1String("IEC") && method != QLatin1String("CSA"))
        return usageError(QStringLiteral("--thd must be IEC or CSA, not '%1'").arg(method));
    if (positional.size() < 2)
        return usageError(QStringLiteral("a kind and at least one frame file are needed"));

    const Kind *kind = nullptr;
    for (const Kind &k : kKinds) {
        if (positional[0] == QLatin1String(k.name))
            kind = &k;
    }
    if (!kind)
        return usageError(QStringLiteral("unknown kind '%1'").arg(positional[0]));

    // Every frame is checked before any is analyzed, so a bad argument prints nothing else.
    std::vector<QByteArray> frames;
    for (int i = 1; i < positional.size(); ++i) {
        QFile file(positional[i]);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "orvalt-analyze: %s: cannot be read (%s)\n",
                         positional[i].toLocal8Bit().constData(),
                         file.errorString().toLocal8Bit().constData());
            return kExitUsage;
        }
        QByteArray bytes = file.read(kind->frameBytes);
        if (bytes.size() < kind->frameBytes) {
            std::fprintf(stderr, "orvalt-analyze: %s: %lld bytes found, %s frames need %d bytes\n",
                         positional[i].toLocal8Bit().constData(), static_cast<long long>(bytes.size()),
                         kind->name, kind->frameBytes);
            return kExitUsage;
        }
        frames.push_back(bytes);
    }

    g_appDir = QDir(datDir).absolutePath() + QLatin1Char('/');
    thdMethod = method;
    for (const QByteArray &bytes : frames) {
        const std::string line = kind->analyze(reinterpret_cast<const std::uint8_t *>(bytes.constData()));
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return 0;
}
