#pragma once
#include <QRegularExpression>
#include <QString>

// A unit's code as the scanner gave it, read.
struct ScannedUnit {
    QString serial; // the code as scanned: the unit's serial in the history
    QString type;   // the product type: the code's, or the current one for a bare number
    int number = 0;
};

// Reads scanned codes with the station's pattern, a regular expression with the named groups
// `type` (optional) and `number`. A pattern that does not compile or has no `number` group refuses
// every code, with the reason.
class ScanPattern {
public:
    explicit ScanPattern(const QString &pattern);

    bool valid() const { return problem.isEmpty(); }
    // Why the pattern refuses every code, in the running language; empty for a valid pattern.
    const QString &patternProblem() const { return problem; }

    // Reads one code. A code without a type keeps `currentType`. False with the reason in the
    // running language when the code does not fit the pattern, its number is not one the product
    // record takes (1 to 999999999), or its type cannot name a folder.
    bool read(const QString &code, const QString &currentType, ScannedUnit *unit, QString *reason) const;

private:
    QRegularExpression expression;
    QString problem;
};
