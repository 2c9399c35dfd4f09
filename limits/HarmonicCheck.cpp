#include "limits/HarmonicCheck.h"

#include "limits/LimitProfile.h"

#include <QString>

namespace {

// Peak amperes to rms milliamperes, the factor of the harmonics page's per-watt column.
constexpr double kPeakToRmsMilliamperes = 707.1136;
constexpr int kHighestOrder = 39;

// Entry n + 1 of the record's spectrum is harmonic order n; entry 2 the fundamental.
double harmonic(const TestRecord &r, int order)
{
    return r.inputCurrentHarmonics[order + 1];
}

double percentOfFundamental(const TestRecord &r, int order)
{
    return harmonic(r, order) / double(harmonic(r, 1)) * 100.0;
}

QString orderName(int order)
{
    return QStringLiteral("H%1").arg(order);
}

void checkMaximum(std::vector<VerdictItem> &failures, const QString &name, double value, double maximum,
                  const char *unit, int decimals)
{
    if (AboveMaximum(value, maximum))
        failures.push_back(MakeVerdictItem(name, value, maximum, true, QString::fromUtf8(unit), decimals));
}

// Above 25 W: the percentage limit of an order, 0 for an order without one.
double relativeLimit(int order, double powerFactor)
{
    switch (order) {
    case 2: return 2.0;
    case 3: return 30.0 * powerFactor;
    case 5: return 10.0;
    case 7: return 7.0;
    case 9: return 5.0;
    default: return order >= 11 && order % 2 == 1 ? 3.0 : 0.0;
    }
}

// From 5 W to 25 W: the per-watt limit of an order in mA/W, 0 for an order without one.
double perWattLimit(int order)
{
    switch (order) {
    case 3: return 3.4;
    case 5: return 1.9;
    case 7: return 1.0;
    case 9: return 0.5;
    case 11: return 0.35;
    default: return order >= 13 && order % 2 == 1 ? 3.85 / order : 0.0;
    }
}

} // namespace

HarmonicCheck CheckLightingHarmonics(const TestRecord &r)
{
    HarmonicCheck check;
    const double power = r.Power;
    // NaN compares false both ways and so counts as below 5 W, where nothing applies.
    if (!(power >= 5.0)) {
        check.range = HarmonicRange::BelowFiveWatts;
        return check;
    }
    if (power > 25.0) {
        check.range = HarmonicRange::Above25Watts;
        const double powerFactor = QuantityValue(LimitQuantity::PowerFactor, r);
        for (int n = 2; n <= kHighestOrder; ++n)
            if (const double limit = relativeLimit(n, powerFactor); limit != 0.0)
                checkMaximum(check.failures, orderName(n), percentOfFundamental(r, n), limit, " %", 1);
        return check;
    }

    check.range = HarmonicRange::UpTo25Watts;
    std::vector<VerdictItem> perWatt;
    for (int n = 3; n <= kHighestOrder; n += 2)
        checkMaximum(perWatt, orderName(n), harmonic(r, n) * kPeakToRmsMilliamperes / power, perWattLimit(n),
                     " mA/W", 2);
    std::vector<VerdictItem> alternative;
    checkMaximum(alternative, orderName(3), percentOfFundamental(r, 3), 86.0, " %", 1);
    checkMaximum(alternative, orderName(5), percentOfFundamental(r, 5), 61.0, " %", 1);
    checkMaximum(alternative, QStringLiteral("startPhase"), r.startPhase, 60.0, "°", 1);
    checkMaximum(alternative, QStringLiteral("peakPhase"), r.peakPhase, 65.0, "°", 1);
    if (BelowMinimum(r.endPhase, 90.0))
        alternative.push_back(
            MakeVerdictItem(QStringLiteral("endPhase"), r.endPhase, 90.0, false, QStringLiteral("°"), 1));
    check.perWattMet = perWatt.empty();
    check.alternativeMet = alternative.empty();
    if (!check.perWattMet && !check.alternativeMet) {
        check.failures = std::move(perWatt);
        check.failures.insert(check.failures.end(), alternative.begin(), alternative.end());
    }
    return check;
}
