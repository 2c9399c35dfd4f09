/*
 * Takes the limits file from raw bytes to a verdict: profiles are written, parsed, read from disk,
 * followed by a store and used to judge a test record. The first tests call the parser and the box
 * texts directly; those on the fixture use real files in a temporary folder. A failed parse leaves
 * the caller's profiles alone, while a failed read from disk puts the default set in their place.
 * The tests share g_english, which picks the language of the messages and is put back to 0, and
 * the installed store, which is cleared again.
 */
#include "limits/LimitProfile.h"
#include "limits/LimitsFile.h"
#include "limits/LimitsStore.h"
#include "limits/Verdict.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "tests/support/FileFaults.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the set afresh on each call, so a test can compare with a copy that nothing has touched.
// It mixes ranges, one-sided limits, a name beyond ASCII, a wildcard and a default profile with
// its own limit, so a round trip that loses one of these is noticed.
LimitProfiles sampleProfiles()
{
    LimitProfiles set;
    set.defaultProfile.limit(LimitQuantity::InputVoltage) = Limit{198.0, 242.0};
    LimitProfile t8;
    t8.type = QString::fromUtf8("T8-36W 电子镇流器");
    t8.limit(LimitQuantity::PowerFactor).min = 0.95;
    t8.limit(LimitQuantity::LampCrestFactor).max = 1.7;
    t8.limit(LimitQuantity::CurrentThd).max = 10.0;
    t8.limit(LimitQuantity::PreheatTime) = Limit{0.4, 2.0};
    t8.limit(LimitQuantity::InrushCurrent).max = 1e-5; // an odd number reads back as itself
    LimitProfile t5;
    t5.type = QStringLiteral("T5-*");
    // A file that leaves this member out reads back with the check on, so false is the value that
    // has to be written to survive.
    t5.harmonicCheck = false;
    t5.limit(LimitQuantity::OscillationFrequency) = Limit{40.0, 60.0};
    set.profiles = {t8, t5};
    return set;
}

TEST(LimitsFile, WrittenProfilesReadBackAsTheSame)
{
    const LimitProfiles set = sampleProfiles();
    const QByteArray bytes = LimitsFileBytes(set);
    LimitProfiles read;
    QString problem;
    ASSERT_TRUE(ParseLimitsFile(bytes, &read, &problem)) << problem.toStdString();
    EXPECT_EQ(read, set);
    // Names a person can find in the file, in their units, and the order of the dialog.
    EXPECT_TRUE(bytes.contains("\"PF\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\"Alcf\""));
    EXPECT_LT(bytes.indexOf("T8-36W"), bytes.indexOf("T5-*"));

    // A byte order mark and a file without a default profile are fine.
    const QByteArray minimal =
        "\xEF\xBB\xBF{\"profiles\": [{\"type\": \"A\", \"limits\": {\"PF\": {\"min\": 0.9, \"max\": null}}}]}";
    // read still holds the sample set from above, so finding one profile and the built-in default
    // afterwards means that a parse replaces the whole set and merges nothing. The null maximum
    // reads as no bound.
    ASSERT_TRUE(ParseLimitsFile(minimal, &read, &problem)) << problem.toStdString();
    EXPECT_EQ(read.defaultProfile, BuiltInDefaultProfile());
    ASSERT_EQ(read.profiles.size(), 1u);
    EXPECT_TRUE(read.profiles[0].harmonicCheck);
    EXPECT_EQ(read.profiles[0].limit(LimitQuantity::PowerFactor), (Limit{0.9, std::nullopt}));
}

TEST(LimitsFile, ABoxShowsALimitAsANumberThatReadsBackTheSame)
{
    // The list runs from the smallest to the largest magnitude a double can hold, where a text
    // with too few digits would come back changed. -0.0 equals 0.0 in the comparison, so its sign
    // is not checked.
    for (double v : {0.95, 0.1, 1e-5, 198.0, -0.0, -40.5, 5e-324, 1.7976931348623157e308}) {
        const QString text = LimitText(v);
        EXPECT_FALSE(text.contains(',')) << text.toStdString();
        std::optional<double> read;
        ASSERT_TRUE(ParseLimitText(text, &read)) << text.toStdString();
        EXPECT_EQ(read, v) << text.toStdString();
    }
    EXPECT_EQ(LimitText(0.95), QStringLiteral("0.95"));
    EXPECT_TRUE(LimitText(std::nullopt).isEmpty());
    const struct {
        const char *text;
        bool ok;
        std::optional<double> value;
    } boxes[] = {
        {"", true, std::nullopt},     {"  ", true, std::nullopt},    {" 1.5 ", true, 1.5},
        {"1e3", true, 1000.0},        {"0,95", false, std::nullopt}, {"1.5V", false, std::nullopt},
        {"inf", false, std::nullopt}, {"nan", false, std::nullopt},  {"1e999", false, std::nullopt},
    };
    for (const auto &b : boxes) {
        // The 7.0 is a marker: a blank box has to overwrite it with no value, so a parser that
        // accepts the text but leaves the old limit standing fails. After a refusal, read is not
        // checked.
        std::optional<double> read = 7.0;
        EXPECT_EQ(ParseLimitText(QString::fromUtf8(b.text), &read), b.ok) << b.text;
        if (b.ok) {
            EXPECT_EQ(read, b.value) << b.text;
        }
    }
}

TEST(LimitsFile, ADamagedFileSaysWhereAndChangesNothing)
{
    // Each row pairs the bytes with a piece of the message they must cause. A misspelt name is an
    // error rather than a limit that silently does not apply. Types are compared trimmed and
    // without regard to case, so " t8" clashes with "T8", and the message counts profiles from 1.
    const struct {
        const char *what;
        // A byte array carries its own length, which the row starting with a zero byte needs:
        // sizeof gives 12 with the terminator, and taking 1 off leaves the 11 bytes of the text. A
        // C string would end at once.
        QByteArray bytes;
        const char *says;
    } cases[] = {
        {"empty", "", "empty"},
        {"blank", " \n\t ", "empty"},
        {"cut short", "{\n  \"profiles\": [\n    {\"type\": \"A\",", "line 3, column"},
        {"not JSON", QByteArray("\x00\xff\xfe garbage", sizeof "\x00\xff\xfe garbage" - 1), "line 1, column"},
        {"a list", "[1, 2]", "no JSON object"},
        {"unknown member", "{\"profile\": []}", "\"profile\""},
        {"newer version", "{\"version\": 2}", "version 2"},
        {"profiles no list", "{\"profiles\": {}}", "\"profiles\""},
        {"profile no object", "{\"profiles\": [3]}", "profile 1"},
        {"no type", "{\"profiles\": [{\"limits\": {}}]}", "no product type"},
        {"blank type", "{\"profiles\": [{\"type\": \"  \"}]}", "no product type"},
        {"type a number", "{\"profiles\": [{\"type\": 7}]}", "no product type"},
        {"same type twice", "{\"profiles\": [{\"type\": \"T8\"}, {\"type\": \" t8\"}]}", "profile 2 (t8)"},
        {"misspelt limit", "{\"profiles\": [{\"type\": \"T8\", \"limits\": {\"PFx\": {\"min\": 1}}}]}",
         "\"PFx\""},
        {"misspelt member", "{\"profiles\": [{\"type\": \"T8\", \"harmonicChek\": false}]}",
         "\"harmonicChek\""},
        {"limit no object", "{\"profiles\": [{\"type\": \"T8\", \"limits\": {\"PF\": 0.9}}]}", "\"PF\""},
        {"min a text", "{\"profiles\": [{\"type\": \"T8\", \"limits\": {\"PF\": {\"min\": \"0.9\"}}}]}",
         "minimum"},
        {"limit misspelt", "{\"profiles\": [{\"type\": \"T8\", \"limits\": {\"PF\": {\"minimum\": 1}}}]}",
         "\"minimum\""},
        {"min above max", "{\"default\": {\"limits\": {\"Vrms\": {\"min\": 250, \"max\": 200}}}}",
         "above its maximum"},
        {"switch a text", "{\"default\": {\"harmonicCheck\": \"yes\"}}", "harmonicCheck"},
        {"default with a type", "{\"default\": {\"type\": \"X\"}}", "\"type\""},
        {"huge number", "{\"default\": {\"limits\": {\"PF\": {\"max\": 1e999}}}}", ""},
        {"deep nesting", QByteArray(100000, '['), ""},
    };
    g_english = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from a full set, so a parser that stored part of its result before
        // failing shows up in the comparison.
        LimitProfiles profiles = sampleProfiles();
        QString problem;
        EXPECT_FALSE(ParseLimitsFile(c.bytes, &profiles, &problem));
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << problem.toStdString();
        EXPECT_FALSE(problem.isEmpty());
        EXPECT_EQ(profiles, sampleProfiles());
    }
    g_english = 0;
    QString problem;
    LimitProfiles profiles;
    EXPECT_FALSE(ParseLimitsFile("{\"profiles\": [{\"type\": \"T8\", \"limits\": {\"PFx\": {}}}]}", &profiles,
                                 &problem));
    EXPECT_EQ(problem, QString::fromUtf8("第 1 个型号（T8）：“PFx”不是本程序认识的名称。"));
}

TEST(LimitsFile, AnyBytesGiveProfilesOrAReason)
{
    // Changed, cut and spliced copies of a good file: each is read or refused with a reason, and
    // what is read is a valid set that writes and reads back as itself.
    const QByteArray good = LimitsFileBytes(sampleProfiles());
    std::mt19937 rng(12);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        const int edits = 1 + int(rng() % 4);
        // Cutting at position 0 leaves nothing, and the next edit would then take a remainder by a
        // size of zero. The loop stops there, and the empty input still goes to the parser.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = qsizetype(rng() % std::uint32_t(bytes.size()));
            switch (rng() % 4) {
            case 0: bytes[at] = char(rng()); break;
            case 1: bytes.truncate(at); break;
            case 2: bytes.insert(at, good.mid(qsizetype(rng() % std::uint32_t(good.size())), 12)); break;
            default: bytes.remove(at, 1 + qsizetype(rng() % 8)); break;
            }
        }
        LimitProfiles profiles;
        QString problem;
        if (!ParseLimitsFile(bytes, &profiles, &problem)) {
            EXPECT_FALSE(problem.isEmpty());
            EXPECT_EQ(profiles, LimitProfiles());
            continue;
        }
        EXPECT_TRUE(CheckLimitProfiles(profiles).isEmpty());
        LimitProfiles again;
        ASSERT_TRUE(ParseLimitsFile(LimitsFileBytes(profiles), &again, &problem)) << bytes.toStdString();
        EXPECT_EQ(again, profiles);
        for (const LimitProfile &p : profiles.profiles) {
            if (!p.type.contains('*') && !p.type.contains('?')) {
                // forType returns a reference into the set, and comparing addresses asks for this
                // very entry: a plain name has to win over a pattern that also matches it. The
                // entry is unique because a set with two equal types is refused. Patterns are
                // skipped, as their text is not a product type.
                EXPECT_EQ(&profiles.forType(p.type), &p);
            }
        }
    }
}

class LimitsFiles : public ::testing::Test {
protected:
    QString path(const char *name = "Orvalt-limits.json") const
    {
        return dir.filePath(QString::fromUtf8(name));
    }
    QTemporaryDir dir;
    RecordingMessageSink sink;
    // Declared after sink because it takes its address: members are destroyed in reverse order, so
    // the redirection ends while sink still exists.
    ScopedMessageSink scoped{&sink};
};

TEST_F(LimitsFiles, WhatIsNoReadableFileGivesTheDefaultProfile)
{
    LimitProfiles profiles = sampleProfiles();
    QString problem;
    EXPECT_EQ(ReadLimitsFile(path(), &profiles, &problem), LimitsFileState::Missing);
    EXPECT_EQ(profiles, LimitProfiles());
    EXPECT_TRUE(problem.isEmpty());

    g_english = 1;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    // Following this link finds no file, which looks like a fresh installation unless the link
    // itself is examined. It counts as damaged, since there is something at the path.
    ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling")));
    // One byte over the maximum, and all blanks: the parser would call this empty, so the word
    // "larger" shows that the size is refused before the content is parsed.
    ASSERT_TRUE(testsupport::writeFile(path("big"), QByteArray(kLimitsFileMaxBytes + 1, ' ')));
    const struct {
        const char *name;
        const char *says;
    } cases[] = {
        {"folder", "not a plain file"},
        {"pipe", "not a plain file"}, // and no wait for a writer
        {"dangling", "link to nothing"},
        {"big", "larger"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        profiles = sampleProfiles();
        EXPECT_EQ(ReadLimitsFile(path(c.name), &profiles, &problem), LimitsFileState::Damaged);
        EXPECT_TRUE(problem.contains(c.says)) << problem.toStdString();
        EXPECT_EQ(profiles, LimitProfiles());
    }
    ASSERT_TRUE(testsupport::writeFile(path(), LimitsFileBytes(sampleProfiles())));
    // A file the user may not read, as an ordinary user (root reads anything) who may look into
    // the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0), 0);
    // QTemporaryDir creates the folder for its owner alone; without this, another user would fail
    // on the folder and not reach the file.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    EXPECT_EQ(testsupport::runAsOrdinaryUser([&] {
                  LimitProfiles read;
                  QString why;
                  return ReadLimitsFile(path(), &read, &why) == LimitsFileState::Damaged && !why.isEmpty() &&
                                 read == LimitProfiles()
                             ? 0
                             : 1;
              }),
              0);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    g_english = 0;
}

TEST_F(LimitsFiles, TheStoreFollowsTheFileAndReportsADamagedOneOnce)
{
    LimitsStore store(path());
    store.refresh();
    EXPECT_EQ(store.state(), LimitsFileState::Missing);
    EXPECT_EQ(store.profiles(), LimitProfiles());
    store.reportProblemOnce();
    EXPECT_TRUE(sink.boxes.empty()); // no file is a fresh installation, not a fault

    ASSERT_TRUE(testsupport::writeFile(path(), LimitsFileBytes(sampleProfiles())));
    store.refresh();
    EXPECT_EQ(store.state(), LimitsFileState::Read);
    EXPECT_EQ(store.profiles(), sampleProfiles());

    // An edit by hand counts from the next refresh on, even one that keeps the size.
    QByteArray edited = LimitsFileBytes(sampleProfiles());
    edited.replace("\"T5-*\"", "\"T5-?\"");
    ASSERT_TRUE(testsupport::writeFile(path(), edited));
    {
        // An editor writes in place, and the clock of file times is coarse: the time moves on.
        QFile file(path());
        // ReadWrite without truncation keeps the edited text, and the file has to be open for its
        // time to be set.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(2), QFileDevice::FileModificationTime));
    }
    store.refresh();
    EXPECT_EQ(store.profiles().profiles.at(1).type, QStringLiteral("T5-?"));

    ASSERT_TRUE(
        testsupport::writeFile(path(), "{\"profiles\": [{\"type\": \"T8\", \"limits\": {\"PFx\": {}}}]}"));
    // Rereading the same damaged file must not arm the report again, so three rounds leave one
    // box.
    for (int i = 0; i < 3; ++i) {
        store.refresh();
        store.reportProblemOnce();
    }
    EXPECT_EQ(store.state(), LimitsFileState::Damaged);
    EXPECT_EQ(store.profiles(), LimitProfiles());
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(sink.boxes[0].text.contains(path())) << sink.boxes[0].text.toStdString();
    EXPECT_TRUE(sink.boxes[0].text.contains("PFx"));
    EXPECT_TRUE(sink.boxes[0].text.contains(QString::fromUtf8("未判定")));

    // Damaged again in another way: said again.
    ASSERT_TRUE(testsupport::writeFile(path(), "{"));
    store.refresh();
    store.reportProblemOnce();
    EXPECT_EQ(sink.boxes.size(), 2u);
}

TEST_F(LimitsFiles, TestsAreJudgedByTheInstalledStore)
{
    LimitsStore store(path());
    // The store is a local object behind a global pointer. The pointer is cleared at the end of
    // the test, because a later JudgeTest would otherwise reach a store that no longer exists.
    setLimitsStore(&store);
    TestRecord r;
    r.Vrms = 200.0f;
    r.Arms = 0.25f;
    r.Power = 40.0f; // power factor 0.80
    for (float &h : r.inputCurrentHarmonics)
        h = 0.0f;
    // Slot 2 is the fundamental. With the rest at zero the harmonic check finds nothing to object
    // to, so a failure can come from the limits alone.
    r.inputCurrentHarmonics[2] = 0.3f;

    // No refresh is called in this test: JudgeTest brings the store up to date itself, so each
    // change of the file counts from the next judgement on.
    Verdict v = JudgeTest(r, QStringLiteral("T8-36W 电子镇流器"), SectionInput);
    EXPECT_TRUE(v.passed()); // no file: the harmonic check of the default profile
    EXPECT_TRUE(v.profileType.isEmpty());

    ASSERT_TRUE(testsupport::writeFile(path(), LimitsFileBytes(sampleProfiles())));
    v = JudgeTest(r, QString::fromUtf8("t8-36w 电子镇流器"), SectionInput);
    EXPECT_EQ(v.profileType, QString::fromUtf8("T8-36W 电子镇流器"));
    ASSERT_EQ(v.failures.size(), 1u);
    EXPECT_EQ(v.failures[0].text(), QStringLiteral("PF 0.80 < 0.95"));

    // A file that is there but cannot be used judges nothing, not even by the default profile; the
    // files get the reason in English whatever the running language.
    ASSERT_TRUE(testsupport::writeFile(path(), "{\n  \"profiles\": [],\n}"));
    v = JudgeTest(r, QString::fromUtf8("T8-36W 电子镇流器"), SectionInput);
    // Not judged is a third outcome beside pass and fail, so a caller that takes "not failed" for
    // a pass would be wrong here.
    EXPECT_TRUE(v.notJudged());
    EXPECT_FALSE(v.passed());
    EXPECT_FALSE(v.failed());
    EXPECT_TRUE(v.failures.empty());
    EXPECT_TRUE(v.reason.startsWith(QString::fromUtf8("限值文件无法使用：第 3 行第 2 列：")))
        << v.reason.toStdString();
    EXPECT_TRUE(v.summary().startsWith("NOT JUDGED: the limits file cannot be used: line 3, column 2: "))
        << v.summary().toStdString();
    EXPECT_FALSE(v.summary().contains(QString::fromUtf8("第")));
    // JudgeTest raises the box by itself, and the next judgement of the same damaged file adds
    // none.
    EXPECT_EQ(sink.boxes.size(), 1u);
    EXPECT_TRUE(sink.boxes[0].text.contains(QString::fromUtf8("未判定"))) << sink.boxes[0].text.toStdString();
    EXPECT_TRUE(JudgeTest(r, QString(), SectionInput).notJudged());
    EXPECT_EQ(sink.boxes.size(), 1u);
    // Mended, it judges again; removed, the built-in default does.
    ASSERT_TRUE(testsupport::writeFile(path(), LimitsFileBytes(sampleProfiles())));
    EXPECT_TRUE(JudgeTest(r, QString::fromUtf8("T8-36W 电子镇流器"), SectionInput).failed());
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_TRUE(JudgeTest(r, QString::fromUtf8("T8-36W 电子镇流器"), SectionInput).passed());
    setLimitsStore(nullptr);
}

TEST_F(LimitsFiles, SavingReplacesTheFileSafelyAndKeepsADamagedOne)
{
    // The configuration folder of a fresh installation may not exist yet.
    const QString nested = dir.filePath("config/Orvalt-limits.json");
    LimitsStore store(nested);
    QString reason;
    ASSERT_TRUE(store.save(sampleProfiles(), &reason)) << reason.toStdString();
    EXPECT_EQ(store.profiles(), sampleProfiles());
    LimitProfiles read;
    EXPECT_EQ(ReadLimitsFile(nested, &read, &reason), LimitsFileState::Read);
    EXPECT_EQ(read, sampleProfiles());

    // A set with a fault is never written.
    LimitProfiles twice = sampleProfiles();
    twice.profiles.push_back(twice.profiles.front());
    EXPECT_FALSE(store.save(twice, &reason));
    EXPECT_TRUE(reason.contains(QString::fromUtf8("型号相同"))) << reason.toStdString();

    // A failed write leaves the old file and the profiles in use.
    const QByteArray before = testsupport::readFile(nested);
    {
        // The faulty writes last to the end of this block; the later save needs the real calls
        // back.
        testsupport::FailingWrites full(testsupport::FailingWrites::Step::Write, 10);
        ScopedFileWriteCalls calls(&full);
        EXPECT_FALSE(store.save(LimitProfiles(), &reason));
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(testsupport::readFile(nested), before);
    EXPECT_EQ(store.profiles(), sampleProfiles());

    // Saving over a damaged file keeps it beside the new one.
    const QByteArray handWritten =
        "{\"profiles\": [{\"type\": \"T8\", \"limits\": {\"Vlrms\": {\"min\": 95,}}}]}";
    // Written behind the store's back and without a refresh, so save has to look at the disk
    // itself to learn that it is about to replace a damaged file.
    ASSERT_TRUE(testsupport::writeFile(nested, handWritten));
    ASSERT_TRUE(store.save(LimitProfiles(), &reason)) << reason.toStdString();
    // The copy matches byte for byte, so a person whose one mistake was the comma after 95 loses
    // no work.
    EXPECT_EQ(testsupport::readFile(nested + ".damaged"), handWritten);
    EXPECT_EQ(ReadLimitsFile(nested, &read, &reason), LimitsFileState::Read);
    EXPECT_EQ(read, LimitProfiles());
    EXPECT_EQ(store.state(), LimitsFileState::Read);
}

} // namespace
