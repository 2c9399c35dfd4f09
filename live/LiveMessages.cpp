/*
 * Builds the two JSON texts a bench publishes, one for a completed test and one for the bench's
 * state. MakeLiveTest() gathers a finished test into a LiveTest that owns its data, so
 * LiveResultJson() can write it out later and on another thread. LiveStateJson() gets the state,
 * its start time and the last verdict from its caller. Nothing is remembered between calls, and
 * values that are not known are written as null.
 */
#include "live/LiveMessages.h"

#include "Version.h"
#include "control/ContinuousTesting.h"
#include "control/ViewState.h"
#include "history/HistoryRow.h"
#include "limits/Verdict.h"
#include "platform/PortNames.h"
#include "record/JsonWriter.h"
#include "record/RecordExport.h"
#include "record/RecordFields.h"

#include <QDateTime>
#include <QUuid>

const char *BenchStateName(BenchState state)
{
    switch (state) {
    case BenchState::Idle: return "idle";
    case BenchState::Testing: return "testing";
    case BenchState::Held: return "held";
    case BenchState::Station: return "station";
    case BenchState::Offline: return "offline";
    }
    return "idle";
}

BenchState BenchStateOf(const ViewState &view)
{
    // Held is asked first, so it wins over a running test. A non-zero timer counts as testing even
    // while testRunning is false.
    if (ContinuousHeld(view))
        return BenchState::Held;
    if (view.testRunning || view.continuous.testTimer != 0)
        return BenchState::Testing;
    return BenchState::Idle;
}

LiveTest MakeLiveTest(SectionFlags section, const TestRecord &record, const ProductRecord &product,
                      const QString &port, const Verdict &verdict, const QString &uid,
                      const QDateTime &completedAt, const QStringList &messages)
{
    LiveTest t;
    t.section = section;
    // The record is copied once and then shared read-only: the caller may go on to change its own,
    // and copies of the LiveTest stay cheap.
    t.record = std::make_shared<const TestRecord>(record);
    t.product = product;
    t.uid = uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : uid;
    // The history row's own form of the time, so that the two can be matched.
    t.recordedAt = (completedAt.isValid() ? completedAt : QDateTime::currentDateTimeUtc())
                       .toUTC()
                       .toString(Qt::ISODateWithMs);
    t.verdict = verdict.summary();
    t.passed = VerdictPassed(verdict);
    t.simulated = portDeviceSource(port) == PortSource::Simulator;
    t.messages = messages;
    return t;
}

std::optional<bool> VerdictPassed(const Verdict &verdict)
{
    // Both questions are needed: a verdict that neither passed nor failed was not judged, and ends
    // as null under "passed" in the JSON.
    if (verdict.passed())
        return true;
    if (verdict.failed())
        return false;
    return std::nullopt;
}

std::string LiveResultJson(const LiveTest &test, const QString &station)
{
    JsonWriter json;
    json.reserve(48 * 1024);
    json.beginObject();
    json.member("kind", HistoryKindName(test.section));
    json.member("status", "completed");
    json.key("messages");
    json.beginArray();
    for (const QString &m : test.messages)
        json.value(m);
    json.endArray();
    json.member("verdict", test.verdict);
    json.key("results");
    json.beginObject();
    for (const RecordSection &s : RecordSections()) {
        // Just the section tested is written, even if the record holds others; without a record
        // "results" stays an empty object.
        if (test.record && s.flag == test.section) {
            json.key(s.name);
            WriteSectionJson(json, *test.record, s.flag);
        }
    }
    json.endObject();
    json.key("product");
    WriteProductJson(json, test.product);
    json.member("station", station);
    json.key("serial");
    if (test.serial.isEmpty())
        json.null();
    else
        json.value(test.serial);
    json.member("uid", test.uid);
    json.member("recordedAt", test.recordedAt);
    json.key("passed");
    if (test.passed)
        json.value(*test.passed);
    else
        json.null();
    json.member("simulated", test.simulated);
    json.endObject();
    return json.take();
}

std::string LiveStateJson(BenchState state, const QString &since, const std::optional<QString> &lastVerdict)
{
    JsonWriter json;
    json.beginObject();
    json.member("state", BenchStateName(state));
    json.key("since");
    if (since.isEmpty())
        json.null();
    else
        json.value(since);
    json.key("lastVerdict");
    // An empty string and no value differ here: "" is the summary of a test to which no limit
    // applied, null means no verdict is known.
    if (lastVerdict)
        json.value(*lastVerdict);
    else
        json.null();
    json.member("program_version", ORVALT_VERSION);
    json.endObject();
    return json.take();
}

QString LiveTimestamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}
