#pragma once
#include "record/TestRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>
#include <span>
#include <vector>

struct ProductRecord;

// The kinds of test the history keeps, one for each record section a test fills. Stored as
// "input", "output", "start" and "input-start".
QString HistoryKindName(SectionFlags section);
// The kind in the running language, for the History window.
QString HistoryKindText(const QString &name);
// A stored verdict ("PASS", "FAIL: PF 0.60 < 0.90; H3 90.4 % > 18.1 %") in the running language,
// as the status bar words it ("合格", "不合格：PF 0.60 < 0.90；H3 90.4 % > 18.1 %", "未判定：..."); the
// items and reasons stay as stored, and a text of another form is shown as it is.
QString HistoryVerdictText(const QString &stored);

// Boolean, Timestamp and Uuid are PostgreSQL's own types there; SQLite keeps 1/0, the ISO text and
// the uid's text.
enum class HistoryColumnType { Text, Integer, Real, Boolean, Timestamp, Uuid };

// One column of the results table, by its name in the database (lower case, never quoted). The
// scalars carry their section and where they are in the record; their name is the record field's
// in lower case.
struct HistoryColumn {
    const char *name;
    HistoryColumnType type;
    const char *english = nullptr; // the header; a scalar's is its record field name
    const char *chinese = nullptr;
    SectionFlags section = SectionFlags(0);
    float TestRecord::*field = nullptr;

    bool isScalar() const { return field != nullptr; }
    QString header() const;
};

// Every column in the order the History window and the CSV export show them.
std::span<const HistoryColumn> HistoryColumns();
// The column of that name in any case ("Vrms" is vrms, as older programs named it), or null:
// names from a file or a window are only ever looked up here, so nothing from outside becomes
// part of a statement.
const HistoryColumn *FindHistoryColumn(const QString &name);
// The place of a column in HistoryColumns(), -1 for no column of that name.
int HistoryColumnIndex(const char *name);

// A measured value by its column's name; a value that is not finite is stored as NULL.
struct HistoryValue {
    QString name;
    double value = 0;
};

// One completed test as the history keeps it. `uid` is made once when the test completes, so the
// row can be written again after a failure without ever appearing twice.
struct HistoryRow {
    QString uid;
    QString recordedAt; // UTC, ISO 8601 with milliseconds: "2025-03-01T06:12:44.120Z"
    QString kind;
    QString productType;
    int productNumber = 0;
    QString manufacturer;
    QString inspector;
    QString port;
    QString device;
    QString bench;
    QString calibration;
    QString documentPath;
    // The acceptance verdict in the form files carry ("PASS", "FAIL: PF 0.60 < 0.90; ...");
    // empty for a test judged by no limits.
    QString verdict;
    // The results came from the simulated mainframe (--simulate), not from an instrument.
    bool simulated = false;
    // Whether the unit met its limits; none when it was not judged (no limit applied).
    std::optional<bool> passed;
    // The type pattern of the limit profile that judged it, "default" for the built-in one; and the
    // SHA-256 of the limits file (empty when there was none).
    QString limitsProfile;
    QString limitsSha256;
    QString programVersion;
    // The station's name (settings section "Station", key name; the computer's name by default).
    QString station;
    // The unit's code as a station scanned it; empty for a test not run by a station.
    QString serial;
    // Whether the calibration's due date had not passed (none when no date is set), and the golden
    // check the bench ran under (the reference's uid; empty for none).
    std::optional<bool> calibrationInDate;
    QString goldenUid;
    // The input test's power factor, NaN for the other tests.
    double pf = std::numeric_limits<double>::quiet_NaN();
    std::vector<HistoryValue> values;
};

// What a row keeps of the verdict on its test.
struct HistoryJudgement {
    HistoryJudgement() = default;
    // A verdict's summary alone: "PASS", "FAIL: ...", empty when no limit applied.
    HistoryJudgement(const QString &summary) : verdict(summary) {}
    QString verdict;
    std::optional<bool> passed;
    QString limitsProfile;
    QString limitsSha256;
    std::optional<bool> calibrationInDate;
    QString goldenUid;
};

// The float as the double of its shortest decimal form (211.06427f is 211.06427, not
// 211.06427001953125), so that a database shows the number the record held.
double ShortestDouble(float value);

// The row of a test of `section` that has just completed: a new uid, the time it completed
// (`completedAt`, or now when that is not given), the product's record, the port name and its
// device (and whether that is the simulated mainframe), this computer's name and the section's
// scalars.
HistoryRow MakeHistoryRow(SectionFlags section, const TestRecord &record, const ProductRecord &product,
                          const QString &port, const QString &calibration,
                          const QDateTime &completedAt = QDateTime());

// A checksum over the three calibration files in `folder` (dat1.dat, dat2.dat, dat3.dat): their
// names, sizes and bytes, a missing file counting as missing rather than as empty. Hex SHA-256.
QString CalibrationChecksum(const QString &folder);

// One entry of the audit trail: a change to what judges or measures a ballast (the limits, the
// calibration files, a setting that changes results, the engineer password) or a golden check.
// `uid` is made once, so an entry written again after a failure is never there twice.
struct AuditEvent {
    QString uid;
    QString recordedAt; // UTC, ISO 8601 with milliseconds
    QString station;
    QString role; // "engineer" or "operator"
    QString who;  // the user's login name, or "outside the program"
    QString what; // "limits", "calibration", "setting", "password", "golden"
    QString oldSha256;
    QString newSha256;
    QString description;
};

// What the writer keeps in its queue: a row, the document path of rows already handed over, or an
// entry of the audit trail.
struct HistoryEntry {
    enum class Type { Row, DocumentPath, Audit };
    Type type = Type::Row;
    HistoryRow row;
    AuditEvent audit;
    QString path;
    QStringList uids;
    // Where the writer reads the calibration files for the row's checksum, so that the reading
    // is not the window's; never stored, the checksum is there before the row is kept anywhere.
    QString calibrationFolder;
};

QJsonObject HistoryEntryToJson(const HistoryEntry &entry);
// False when the object is not an entry (a torn or foreign line); names outside the columns are
// dropped.
bool HistoryEntryFromJson(const QJsonObject &object, HistoryEntry *entry);
