#pragma once
#include "record/TestRecord.h"

#include <QStringList>

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>

class SettingsStore;

// The golden reference of a product type: the values of a completed test of a known good unit,
// against which the bench checks itself before it judges production.
struct GoldenReference {
    QString productType;
    QString uid;    // names the reference in the rows of the checks made against it
    QString madeAt; // UTC, ISO 8601
    std::uint8_t sections = 0;
    std::map<QString, double> values; // record quantity (history column) name -> value
};

// The last golden check of a type.
struct GoldenCheck {
    QString uid;  // the reference it ran against
    QDateTime at; // UTC
    bool passed = false;
};

// What a golden check found: "GOLDEN PASS", or "GOLDEN FAIL: " and each quantity out of its
// tolerance as "NAME value (golden value ± tolerance %)".
struct GoldenVerdict {
    bool passed = false;
    QString summary;
};

// The file of references and last checks, beside the settings (Orvalt-golden.json). Types are
// compared without regard to case, as the limits' are.
class GoldenStore {
public:
    explicit GoldenStore(const QString &path);
    const QString &path() const { return filePath; }

    std::optional<GoldenReference> reference(const QString &productType) const;
    std::optional<GoldenCheck> lastCheck(const QString &productType) const;
    // Makes the record's sections of `sections` the type's reference. False with the reason.
    bool makeGolden(const QString &productType, const TestRecord &record, std::uint8_t sections,
                    GoldenReference *made, QString *reason);
    bool recordCheck(const QString &productType, const GoldenCheck &check, QString *reason);

private:
    QString filePath;
};

// The tolerance of a quantity in percent of its golden value: settings section "Trust", key
// goldenTolerance/NAME, else goldenTolerance, else 2. A value that is not a number >= 0 is 2.
double GoldenTolerancePercent(SettingsStore &store, const QString &name);
// Judges the record's sections of `sections` against the reference.
GoldenVerdict JudgeGolden(const GoldenReference &reference, const TestRecord &record, std::uint8_t sections,
                          SettingsStore &store);
// Whether a production test of the type must wait for a golden check: the type has a reference
// and no check passed against it within goldenInterval hours (section "Trust", default 24; 0
// never), or the last check failed. A type without a reference is never due.
bool GoldenCheckDue(const GoldenStore &golden, SettingsStore &store, const QString &productType,
                    const QDateTime &now);

// The store the program uses: the file beside the settings unless another one was installed.
GoldenStore &goldenStore();
void setGoldenStore(GoldenStore *store);
