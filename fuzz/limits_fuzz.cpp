// Any bytes as the acceptance limits file, read the way a test and the limits dialog read it.
//
// Whatever the file holds: it is either used or refused with a reason, and a refused file gives
// the built-in default profile. A used one is a valid set (every profile with a type of its own,
// every limit a finite number, no minimum above its maximum) that the dialog's save writes as a
// file reading back to the same profiles, and writing that again gives the same bytes; each
// limit's box text reads back as the same number; every profile is found by its own type. Judging
// tests of every kind by any of its profiles reaches no undefined behaviour, changes no bit of the
// record, and gives a verdict whose outcome agrees with its items.
#include "fuzz/FuzzSupport.h"
#include "limits/LimitProfile.h"
#include "limits/LimitsFile.h"
#include "limits/LimitsStore.h"
#include "limits/Verdict.h"

#include <QString>
#include <memory>

using namespace fuzzsupport;

namespace {

std::unique_ptr<TestRecord> g_measured;
std::unique_ptr<TestRecord> g_odd;

void judgeAll(const LimitProfile &profile, const TestRecord &record)
{
    const auto before = std::make_unique<TestRecord>(record);
    for (std::uint8_t sections = 1; sections < 16; ++sections) {
        const Verdict v = Judge(profile, record, sections);
        check(sameBits(record, *before), "judging changed the record");
        check(v.failed() == !v.failures.empty(), "a verdict's outcome disagrees with its items");
        check(v.passed() || v.failed() || v.summary().isEmpty(), "a verdict without limits has a summary");
        for (const VerdictItem &item : v.failures)
            check(!item.text().isEmpty() && item.decimals >= 0 && item.decimals <= 6, "an item without text",
                  item.name);
        VerdictStatusText(v);
        VerdictStripText(v);
        VerdictDetails(v);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    initialize(argc, argv);
    // A measured-looking record and one whose every value is a different bit pattern.
    g_measured = std::make_unique<TestRecord>();
    g_measured->Vrms = 220.0f;
    g_measured->Arms = 0.16f;
    g_measured->Power = 34.0f;
    g_measured->inputCurrentHarmonics[2] = 0.22f;
    g_measured->Vlrms = 100.0f;
    g_measured->Alrms = 0.3f;
    g_measured->Alp = 0.45f;
    ProductRecord product;
    g_odd = std::make_unique<TestRecord>();
    fillOpenDocument(product, *g_odd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = scratchDir() + QStringLiteral("Orvalt-limits.json");
    writeFile(path, bytes);

    LimitProfiles profiles;
    QString problem;
    const LimitsFileState state = ReadLimitsFile(path, &profiles, &problem);
    LimitsStore store(path);
    store.refresh();
    check(store.state() == state && store.profiles() == profiles, "the store reads the file otherwise");
    if (state != LimitsFileState::Read) {
        check(state == LimitsFileState::Damaged, "a file that is there counts as missing");
        check(!problem.isEmpty(), "a refused file without a reason");
        // The reason a verdict of NOT JUDGED carries into the history and a batch run's JSON.
        check(!store.problemInEnglish().isEmpty(), "a refused file without a reason for the files");
        check(profiles == LimitProfiles(), "a refused file does not give the built-in default");
        judgeAll(profiles.defaultProfile, *g_measured);
        return 0;
    }
    check(problem.isEmpty(), "a used file with a reason", problem);
    check(CheckLimitProfiles(profiles).isEmpty(), "a used file holds a fault", CheckLimitProfiles(profiles));

    const QByteArray written = LimitsFileBytes(profiles);
    LimitProfiles again;
    check(ParseLimitsFile(written, &again, &problem), "what the dialog writes is refused", problem);
    check(again == profiles, "what the dialog writes reads back otherwise");
    check(LimitsFileBytes(again) == written, "writing the same profiles again gives other bytes");

    judgeAll(profiles.defaultProfile, *g_measured);
    judgeAll(profiles.defaultProfile, *g_odd);
    for (const LimitProfile &p : profiles.profiles) {
        if (!p.type.contains('*') && !p.type.contains('?'))
            check(&profiles.forType(p.type) == &p, "a profile is not found by its own type", p.type);
        judgeAll(p, *g_measured);
        judgeAll(p, *g_odd);
        for (const Limit &l : p.limits)
            for (const std::optional<double> &value : {l.min, l.max}) {
                std::optional<double> read;
                check(ParseLimitText(LimitText(value), &read) && read == value, "a box reads back otherwise",
                      LimitText(value));
            }
    }
    // The file's text as a product type finds some profile, whatever it holds.
    profiles.forType(QString::fromUtf8(bytes.left(256)));
    return 0;
}
