/*
 * Compares a test's measured values with a profile's limits and turns the result into texts.
 * JudgeTest() brings the limits store up to date, picks the profile by product type and hands it
 * to Judge(), which collects the failures as VerdictItems and sets the outcome; a damaged file
 * ends in NotJudged before any comparison. The text functions only read the finished Verdict:
 * summary() is in English for files, the others use the running language for the badge, status
 * bar, strip and tool tip.
 */
#include "limits/Verdict.h"

#include "limits/HarmonicCheck.h"
#include "limits/LimitsStore.h"
#include "platform/Language.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// A verdict's numbers never need more; beyond it a float has nothing more to say.
constexpr int kMostDecimals = 6;
// The share of a limit within which a single-precision value counts as at the limit.
constexpr double kTolerance = 1e-6;

QString number(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("*****");
    return QString::number(value, 'f', decimals);
}

// The decimals a limit was given with, as its shortest form shows them.
int decimalsOf(double limit)
{
    // Six fixed decimals put a point in a finite limit's text, so the loop strips zeros after it
    // and stops there: 0.95 goes from "0.950000" to "0.95" and gives 2, 110 goes to "110." and
    // gives 0.
    QString text = QString::number(limit, 'f', kMostDecimals);
    while (text.endsWith('0'))
        text.chop(1);
    const qsizetype point = text.indexOf('.');
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// Whether the harmonic check had limits to apply (it has none below 5 W).
bool harmonicLimitsApplied(const Verdict &v)
{
    return v.harmonics == HarmonicRange::UpTo25Watts || v.harmonics == HarmonicRange::Above25Watts;
}

} // namespace

bool AboveMaximum(double value, double maximum)
{
    // The comparison is negated rather than written with >, so NaN, which fails every comparison,
    // counts as outside. For a maximum of 1.7 values up to 1.7000017 pass; fabs() keeps the margin
    // outward for a negative limit, and a limit of 0 has no margin.
    return !(value <= maximum + std::fabs(maximum) * kTolerance);
}

bool BelowMinimum(double value, double minimum)
{
    // Negated for NaN in the same way; a minimum of 0.95 lets through values down to 0.94999905.
    return !(value >= minimum - std::fabs(minimum) * kTolerance);
}

VerdictItem MakeVerdictItem(const QString &name, double value, double limit, bool overMaximum,
                            const QString &unit, int decimals, bool limitDecimals)
{
    VerdictItem item{name, value, limit, overMaximum, unit, decimals};
    // The limit's own decimals can only widen the display, up to kMostDecimals: a limit of 0.125
    // for a quantity with 2 decimals shows 3.
    if (limitDecimals)
        item.decimals = std::min(kMostDecimals, std::max(decimals, decimalsOf(limit)));
    // Decimals are added while both numbers read the same: 0.899 against 0.9 starts as 0.90 and
    // 0.90 and stops at 0.899 and 0.900. A missing value needs none, as its text is asterisks, and
    // kMostDecimals ends the loop in any case.
    while (item.decimals < kMostDecimals && std::isfinite(value) &&
           number(value, item.decimals) == number(limit, item.decimals))
        ++item.decimals;
    return item;
}

QString VerdictItem::text() const
{
    const QString limitText = number(limit, decimals) + unit;
    if (!std::isfinite(value))
        return QStringLiteral("%1 ***** (%2 %3)").arg(name, overMaximum ? "max" : "min", limitText);
    // One arg() call fills all the markers at once, so a percent sign in a name or unit is not
    // taken for a marker.
    return QStringLiteral("%1 %2%3 %4 %5")
        .arg(name, number(value, decimals), unit, overMaximum ? ">" : "<", limitText);
}

QString Verdict::summary() const
{
    switch (outcome) {
    case VerdictOutcome::NoLimits: return QString();
    case VerdictOutcome::Pass: return QStringLiteral("PASS");
    case VerdictOutcome::NotJudged: return QStringLiteral("NOT JUDGED: ") + reasonInEnglish;
    case VerdictOutcome::Fail: break;
    }
    QStringList items;
    for (const VerdictItem &item : failures)
        items << item.text();
    return QStringLiteral("FAIL: ") + items.join(QStringLiteral("; "));
}

Verdict Judge(const LimitProfile &profile, const TestRecord &record, std::uint8_t sections)
{
    Verdict v;
    v.profileType = profile.type;
    for (const LimitQuantityInfo &q : LimitQuantities()) {
        const Limit &limit = profile.limit(q.quantity);
        if (!(sections & q.section) || !limit.isSet())
            continue;
        // Counts quantities, not bounds: a minimum of 95 with a maximum of 110 adds one.
        ++v.limitsChecked;
        const double value = QuantityValue(q.quantity, record);
        const QString name = QString::fromLatin1(q.key);
        const QString unit = QString::fromUtf8(q.unit);
        // One quantity yields at most one item: a NaN fails both comparisons and is reported
        // against the minimum when there is one, otherwise against the maximum.
        if (limit.min && BelowMinimum(value, *limit.min))
            v.failures.push_back(MakeVerdictItem(name, value, *limit.min, false, unit, q.decimals, true));
        else if (limit.max && AboveMaximum(value, *limit.max))
            v.failures.push_back(MakeVerdictItem(name, value, *limit.max, true, unit, q.decimals, true));
    }
    if (profile.harmonicCheck && (sections & SectionInput)) {
        HarmonicCheck h = CheckLightingHarmonics(record);
        v.harmonics = h.range;
        v.perWattMet = h.perWattMet;
        v.alternativeMet = h.alternativeMet;
        // Appended after the limits' items, so a shortened status text shows failed limits first.
        v.failures.insert(v.failures.end(), h.failures.begin(), h.failures.end());
    }
    // Any failure decides first. With none, a pass needs something that was really compared: a
    // profile with no limits set and a harmonic check below 5 W keeps the outcome NoLimits.
    if (!v.failures.empty())
        v.outcome = VerdictOutcome::Fail;
    else if (v.limitsChecked > 0 || harmonicLimitsApplied(v))
        v.outcome = VerdictOutcome::Pass;
    return v;
}

Verdict JudgeTest(const TestRecord &record, const QString &productType, std::uint8_t sections)
{
    LimitsStore &store = limitsStore();
    // The order matters: refresh() decides the state that the report and the check below rely on.
    store.refresh();
    store.reportProblemOnce();
    if (store.state() == LimitsFileState::Damaged) {
        Verdict v;
        v.outcome = VerdictOutcome::NotJudged;
        v.reason = tx("the limits file cannot be used: %1", "限值文件无法使用：%1").arg(store.problem());
        v.reasonInEnglish =
            QStringLiteral("the limits file cannot be used: %1").arg(store.problemInEnglish());
        v.limitsSha256 = store.sha256();
        return v;
    }
    Verdict v = Judge(store.profiles().forType(productType), record, sections);
    v.limitsSha256 = store.sha256();
    return v;
}

QString VerdictBadgeText(const Verdict &verdict)
{
    switch (verdict.outcome) {
    case VerdictOutcome::Pass: return tx("PASS", "合格");
    case VerdictOutcome::Fail: return tx("FAIL", "不合格");
    case VerdictOutcome::NotJudged: return tx("NOT JUDGED", "未判定");
    case VerdictOutcome::NoLimits: break;
    }
    return tx("NO LIMITS", "无限值");
}

QString VerdictProfileText(const Verdict &verdict)
{
    if (!verdict.profileType.isEmpty())
        return verdict.profileType;
    return tx("default limits", "默认限值");
}

QString VerdictStatusText(const Verdict &verdict, int items)
{
    // No profile judged: there is none to name.
    if (verdict.notJudged())
        return VerdictBadgeText(verdict) + QStringLiteral(": ") + verdict.reason;
    const QString head =
        tx("%1 (%2)", "%1（%2）").arg(VerdictBadgeText(verdict), VerdictProfileText(verdict));
    if (verdict.outcome == VerdictOutcome::NoLimits)
        return head + tx(": no limits apply to this test", "：本次测试没有适用的限值");
    if (verdict.outcome == VerdictOutcome::Pass)
        return head;
    QStringList shown;
    const int count = int(verdict.failures.size());
    for (int i = 0; i < count && i < items; ++i)
        shown << verdict.failures[std::size_t(i)].text();
    QString text = head + tx(": ", "：") + shown.join(tx("; ", "；"));
    // With 5 failures and items at 3, three texts are shown and the line ends with "(and 2 more)".
    if (count > items)
        text += tx(" (and %1 more)", "（另有 %1 项）").arg(count - items);
    return text;
}

QString VerdictStripText(const Verdict &verdict)
{
    // The badge beside the strip already says that nothing was judged, so the reason stands alone.
    if (verdict.notJudged())
        return verdict.reason;
    const QString head = VerdictProfileText(verdict) + tx(": ", "：");
    if (verdict.outcome == VerdictOutcome::NoLimits)
        return head + tx("no limits apply to this test", "本次测试没有适用的限值");
    if (verdict.outcome == VerdictOutcome::Fail) {
        QStringList items;
        for (const VerdictItem &item : verdict.failures)
            items << item.text();
        return head + items.join(tx("; ", "；"));
    }
    const int n = verdict.limitsChecked;
    // Only a pass gets here, so with no limits checked the harmonic check alone must have decided
    // it, as Judge() sets the outcome.
    if (n == 0)
        return head + tx("the harmonic check is met", "符合谐波预检");
    if (harmonicLimitsApplied(verdict))
        return head + (n == 1
                           ? tx("the limit and the harmonic check are met", "1 项限值和谐波预检全部符合")
                           : tx("all %1 limits and the harmonic check are met", "%1 项限值和谐波预检全部符合")
                                 .arg(n));
    return head + (n == 1 ? tx("the limit is met", "1 项限值符合")
                          : tx("all %1 limits are met", "%1 项限值全部符合").arg(n));
}

QString HarmonicCheckNote()
{
    return tx("The harmonic check is an indication from one frame, not a compliance measurement.",
              "谐波预检只是根据一帧测量数据所作的参考判断，不是符合性测量。");
}

QString VerdictDetails(const Verdict &verdict)
{
    // The profile's limits fail first, then the harmonic check's items; each group says how many
    // failed, so a tip never reads "0 limits checked" above a list of failing harmonics.
    std::vector<const VerdictItem *> limitFailures, harmonicFailures;
    // An item carries no mark of its origin, so its name decides: one equal to a LimitQuantities()
    // key is a limit, anything else a harmonic item. A harmonic item must therefore not bear such
    // a key. The two lists hold pointers into verdict.failures, which outlives them.
    for (const VerdictItem &item : verdict.failures) {
        bool isLimit = false;
        for (const LimitQuantityInfo &q : LimitQuantities())
            isLimit = isLimit || item.name == QLatin1String(q.key);
        (isLimit ? limitFailures : harmonicFailures).push_back(&item);
    }
    QStringList lines;
    if (verdict.notJudged()) {
        lines
            << VerdictStatusText(verdict)
            << tx("The unit is neither passed nor failed until the limits file is mended or saved again in "
                  "Edit > Acceptance Limits.",
                  "在修正限值文件或在“编辑 > 验收限值...”中重新保存之前，被测件既不判为合格也不判为不合格。");
        return lines.join('\n');
    }
    lines << tx("%1, by the limits of %2", "%1，按“%2”的限值判定")
                 .arg(VerdictBadgeText(verdict), VerdictProfileText(verdict));
    if (limitFailures.empty())
        lines << tx("Limits checked: %1, all met", "检查的限值：%1 项，全部符合").arg(verdict.limitsChecked);
    else
        lines << tx("Limits checked: %1, failed: %2", "检查的限值：%1 项，不符合：%2 项")
                     .arg(verdict.limitsChecked)
                     .arg(limitFailures.size());
    for (const VerdictItem *item : limitFailures)
        lines << QStringLiteral("  ") + item->text();
    switch (verdict.harmonics) {
    case HarmonicRange::NotChecked: break;
    case HarmonicRange::BelowFiveWatts:
        lines << tx("Harmonic check: below 5 W no limits apply.", "谐波预检：功率低于 5 W，不适用限值。");
        break;
    // The per-watt limits are named when both ways are met; the alternative is named only when
    // they were not.
    case HarmonicRange::UpTo25Watts:
        lines
            << (verdict.perWattMet ? tx("Harmonic check, 5 W to 25 W: the per-watt limits are met.",
                                        "谐波预检（5 W 至 25 W）：符合每瓦限值。")
                : verdict.alternativeMet
                    ? tx("Harmonic check, 5 W to 25 W: the 3rd and 5th harmonics and the pulse phases are met.",
                         "谐波预检（5 W 至 25 W）：3 次、5 次谐波和电流脉冲相位符合要求。")
                    : tx("Harmonic check, 5 W to 25 W: neither the per-watt limits nor the alternative are met.",
                         "谐波预检（5 W 至 25 W）：既不符合每瓦限值，也不符合替代要求。"));
        break;
    case HarmonicRange::Above25Watts:
        lines << tx("Harmonic check, above 25 W: percentages of the fundamental.",
                    "谐波预检（25 W 以上）：相对基波的百分比。");
        break;
    }
    if (!harmonicFailures.empty()) {
        lines << tx("Harmonic items failed: %1", "谐波预检不符合：%1 项").arg(harmonicFailures.size());
        for (const VerdictItem *item : harmonicFailures)
            lines << QStringLiteral("  ") + item->text();
    }
    // The caveat is added whenever the check ran, also below 5 W where it applied no limits.
    if (verdict.harmonics != HarmonicRange::NotChecked)
        lines << HarmonicCheckNote();
    return lines.join('\n');
}
