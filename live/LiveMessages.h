#pragma once
#include "record/ProductRecord.h"
#include "record/TestRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

struct Verdict;
struct ViewState;

// What a bench is doing, as its state topic says it. "station" is the state of a bench that
// tests units as a line's station hands them over.
enum class BenchState { Idle, Testing, Held, Station, Offline };

// "idle", "testing", "held", "station", "offline".
const char *BenchStateName(BenchState state);
// The state of the window's bench: testing while a test runs or continuous testing repeats one,
// held while continuous testing waits after a failure, idle otherwise.
BenchState BenchStateOf(const ViewState &view);

// One completed test as it is published: what the results history keeps of it (its uid and time)
// and what a batch run's JSON says of it.
struct LiveTest {
    SectionFlags section = SectionInput;
    // The record as it was when the test completed; only its section is published.
    std::shared_ptr<const TestRecord> record;
    ProductRecord product;
    // The history row's uid and time (UTC, ISO 8601 with milliseconds).
    QString uid;
    QString recordedAt;
    // The verdict's summary ("PASS", "FAIL: ...", empty when no limit applied) and whether it
    // passed: none when the test was not judged.
    QString verdict;
    std::optional<bool> passed;
    bool simulated = false;
    // The unit's serial number; none until a station hands units over.
    QString serial;
    // The texts of the boxes the test showed.
    QStringList messages;
};

// The message of a test of `section` that has just completed, as the results history recorded it:
// its row's uid (a new one when there is none) and the time it completed; whether it ran on the
// simulated mainframe follows from the port.
LiveTest MakeLiveTest(SectionFlags section, const TestRecord &record, const ProductRecord &product,
                      const QString &port, const Verdict &verdict, const QString &uid,
                      const QDateTime &completedAt, const QStringList &messages = QStringList());

// Whether the verdict passed: true or false, none when nothing was judged.
std::optional<bool> VerdictPassed(const Verdict &verdict);

// TOPIC/result: the batch JSON's test object (kind, status, messages, verdict, results) with the
// product record, station, serial, uid, recordedAt, passed and simulated. One line.
std::string LiveResultJson(const LiveTest &test, const QString &station);

// TOPIC/state: {"state", "since", "lastVerdict", "program_version"}; `since` and `lastVerdict`
// null when they are not known.
std::string LiveStateJson(BenchState state, const QString &since, const std::optional<QString> &lastVerdict);

// The time now as the messages carry it: "2027-01-03T23:50:00.120Z".
QString LiveTimestamp();
