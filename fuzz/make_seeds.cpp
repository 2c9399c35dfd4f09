// Writes the seed corpus of every fuzz target: make_seeds OUTDIR DATADIR.
//
// OUTDIR/document, OUTDIR/json_export and OUTDIR/csv_export: valid documents with every
// combination of sections (results from the simulated bench, analyzed with the shipped calibration
// files of DATADIR), empty, long and Chinese texts, text outside the common code page, the three
// length-prefix forms of the archive strings, including the longer forms used for short texts, and
// texts that a spreadsheet would take for formulas or that CSV must quote. OUTDIR/calibration: the
// shipped files and files with NaN, infinities and huge numbers. OUTDIR/settings and
// OUTDIR/language: files as the program writes them and as a hand may change them. OUTDIR/limits:
// limits files as the dialog writes them, by hand, damaged and with extreme numbers. OUTDIR/live:
// queue files as the publisher writes them and torn by a crash, each with a state or a result
// message after its NUL.
// OUTDIR/history: queue files as the writer appends them (rows of every kind, a document's path,
// values that are not finite), with a torn last line, foreign lines and a line without its end.
// OUTDIR/station: scan patterns, types and codes as a station meets them, climbing out of the
// folder and refused.
#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "history/HistoryRow.h"
#include "limits/LimitProfile.h"
#include "limits/LimitsFile.h"
#include "limits/Verdict.h"
#include "live/LiveMessages.h"
#include "platform/Language.h"
#include "platform/TextCodec.h"
#include "record/DocumentFile.h"
#include "record/ProductRecord.h"
#include "sim/FrameSynth.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

QString g_out;

void put(const char *folder, const QString &name, const QByteArray &bytes)
{
    const QString dir = g_out + QLatin1Char('/') + QLatin1String(folder);
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// A document is a seed of the document target and of the two export targets, which open it.
void putDocument(const QString &name, const QByteArray &bytes)
{
    for (const char *folder : {"document", "json_export", "csv_export"})
        put(folder, name, bytes);
}

QByteArray readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_seeds: cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return file.readAll();
}

// A record with all four sections, as a bench run of the input, output and start tests gives it.
std::unique_ptr<TestRecord> benchRecord(BallastKind kind)
{
    SimScenario scenario;
    scenario.ballast = kind;
    FrameSynth synth(scenario);
    std::vector<std::uint8_t> frame(OutputAnalyzer::kFrameBytes);
    auto record = std::make_unique<TestRecord>();
    int cursor = 0;
    synth.inputFrame(frame.data());
    InputAnalyzer input;
    input.Analyze(frame.data());
    StoreInputResults(input, *record);
    synth.outputFrame(frame.data());
    OutputAnalyzer output;
    output.Analyze(frame.data());
    StoreOutputResults(output, *record);
    synth.startFrame(frame.data());
    StartAnalyzer start;
    start.Analyze(frame.data());
    StoreStartResults(start, *record, cursor);
    synth.inputStartFrame(frame.data());
    CInStartchar inputStart;
    inputStart.Analyze(frame.data());
    StoreInputStartResults(inputStart, *record, cursor);
    return record;
}

// The prefix forms of an archive string, whatever its length: 1, 3 or 7 bytes.
QByteArray prefixed(const QByteArray &text, int prefixBytes)
{
    QByteArray out;
    const auto length = std::uint32_t(text.size());
    if (prefixBytes == 1) {
        out.append(char(length));
    } else if (prefixBytes == 3) {
        out.append('\xFF');
        out.append(char(length & 0xFF));
        out.append(char(length >> 8));
    } else {
        out.append("\xFF\xFF\xFF", 3);
        for (int shift = 0; shift < 32; shift += 8)
            out.append(char(length >> shift));
    }
    return out + text;
}

void documents()
{
    const auto healthy = benchRecord(BallastKind::Healthy);
    const auto poor = benchRecord(BallastKind::Poor);

    ProductRecord ascii;
    ascii.type = QStringLiteral("EB-236");
    ascii.number = 17;
    ascii.inspector = QStringLiteral("Wang");
    ascii.checker = QStringLiteral("Li");
    ProductRecord chinese;
    chinese.type = QStringLiteral("电子镇流器 YZ40");
    chinese.number = 999999999;
    chinese.manufacturer = QStringLiteral("杭州照明电器厂");
    chinese.temperature = QStringLiteral("２５℃");
    chinese.humidity = QStringLiteral("７５％");
    chinese.inspector = QStringLiteral("王工");
    chinese.checker = QStringLiteral("李工");
    chinese.printNames = 1;
    ProductRecord empty;
    empty.manufacturer.clear();
    empty.temperature.clear();
    empty.humidity.clear();
    empty.number = 0;
    ProductRecord rare;
    rare.type = QString::fromUcs4(U"€ 𠀀😀 ﹏");
    rare.manufacturer = QStringLiteral("Kestrum GmbH, Zürich");
    rare.number = -1;

    // Every combination of the three stored sections; the input-start mark is never written.
    const ProductRecord *products[] = {&empty, &ascii, &chinese, &rare};
    for (int flags = 0; flags < 8; ++flags) {
        TestRecord record = flags % 2 ? *healthy : *poor;
        record.sectionFlags = std::uint8_t(flags | SectionInputStart);
        putDocument(QStringLiteral("sections-%1.vlk").arg(flags),
                    DocumentFile::write(*products[flags % 4], record));
    }

    // Texts at the lengths where the prefix changes form: 254 and 255 bytes, 0xFFFD and 0xFFFE.
    const struct {
        const char *name;
        int length;
    } lengths[] = {{"text-254", 254}, {"text-255", 255}, {"text-65533", 0xFFFD}, {"text-65534", 0xFFFE}};
    for (const auto &l : lengths) {
        ProductRecord p = chinese;
        p.type = QString(l.length / 2, QChar(0x706F)) + (l.length % 2 ? QStringLiteral("A") : QString());
        p.manufacturer = QString(300, QLatin1Char('M'));
        TestRecord record = *healthy;
        record.sectionFlags = SectionInput | SectionOutput;
        putDocument(QLatin1String(l.name) + QStringLiteral(".vlk"), DocumentFile::write(p, record));
    }

    // Short texts in the two longer prefix forms, which readers accept as well; flag bits beyond
    // the sections and a print flag other than 1, which a reader must take as set.
    for (int form : {1, 3, 7}) {
        QByteArray bytes = prefixed(TextCodec::toGbk(QStringLiteral("镇流器")), form);
        bytes.append("\x05\x00\x00\x00", 4);
        for (const char *text : {"Kestrum", "25", "75", "", "Li"})
            bytes.append(prefixed(text, form));
        bytes.append("\x02\x00\x00\x00", 4);
        bytes.append(char(0xF8 | SectionStart));
        const QByteArray full = DocumentFile::write(ascii, [&] {
            TestRecord r = *poor;
            r.sectionFlags = SectionStart;
            return r;
        }());
        bytes.append(full.right(DocumentFile::StartSectionBytes));
        putDocument(QStringLiteral("prefix-form-%1.vlk").arg(form), bytes);
    }

    // Texts a spreadsheet would run, numbers typed as texts, and the characters CSV quotes.
    const char *cells[][2] = {
        {"=cmd|' /C calc'!A0", "@SUM(1+1)"},
        {"+A1", "-2+3"},
        {"\tTab", "\rReturn"},
        {"-5", "+0.25e3"},
        {"-", "+e"},
        {"say \"hi\", twice", "two\nlines"},
        {" blank first", "blank last "},
        {"'quoted", "=1"},
    };
    int n = 0;
    for (const auto &pair : cells) {
        ProductRecord p = ascii;
        p.type = QString::fromUtf8(pair[0]);
        p.manufacturer = QString::fromUtf8(pair[1]);
        p.temperature = p.type;
        p.inspector = p.manufacturer.left(ProductNameMaxChars);
        TestRecord record = *healthy;
        record.sectionFlags = std::uint8_t(n % 8);
        putDocument(QStringLiteral("cells-%1.vlk").arg(n++), DocumentFile::write(p, record));
    }
}

void calibration(const QString &dataDir)
{
    const QByteArray dat1 = readText(dataDir + QStringLiteral("dat1.dat"));
    const QByteArray dat2 = readText(dataDir + QStringLiteral("dat2.dat"));
    const QByteArray dat3 = readText(dataDir + QStringLiteral("dat3.dat"));
    put("calibration", QStringLiteral("shipped-dat1"), dat1);
    put("calibration", QStringLiteral("shipped-dat2"), dat2);
    put("calibration", QStringLiteral("shipped-dat3"), dat3);

    // The shipped table with one kind of extreme in every gain, or in every offset.
    const char *extremes[] = {"nan", "inf", "-inf", "3.4e38", "-3.4e38", "1e39", "1e-45", "0x1p127", "-0"};
    for (const char *x : extremes) {
        QByteArray gains, offsets;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 9; ++column) {
                gains.append(row < 6 ? x : "0").append(' ');
                offsets.append(row < 6 ? (column < 2 ? "0.2" : "0.001") : x).append(' ');
            }
            gains.append('\n');
            offsets.append('\n');
        }
        put("calibration", QStringLiteral("gains-%1").arg(QLatin1String(x)), gains);
        put("calibration", QStringLiteral("offsets-%1").arg(QLatin1String(x)), offsets);
    }
    put("calibration", QStringLiteral("huge-gains-huge-offsets"),
        "1e30 1e30 1e30 0 1e30 -1e30 1e30 0 " + dat2);
    put("calibration", QStringLiteral("short"), "0.25 0.001");
    put("calibration", QStringLiteral("not-a-number"), "0.25 x 0.01");

    // With a frame after the NUL: full-scale, zero and alternating ADC words.
    put("calibration", QStringLiteral("frame-full-scale"), dat2 + QByteArray("\0\xFF\x0F", 3));
    put("calibration", QStringLiteral("frame-zero"), dat2 + QByteArray("\0\x00\x00", 3));
    put("calibration", QStringLiteral("frame-words-max"), dat1 + QByteArray("\0\xFF\xFF", 3));
    put("calibration", QStringLiteral("frame-alternating"),
        dat2 + QByteArray("\0\x00\x08\xFF\x0F\x00\x00", 7));
}

void settings()
{
    put("settings", QStringLiteral("written"),
        "[INI]\nCommunication%20Port=COM1\nHumidity=75\nManufacturer=Kestrum\nNumber=42\nOperator=\n"
        "Temperature=25\nType=EB-236\n\n[save]\nCalHarm=IEC\nShowMAW=0\n");
    put("settings", QStringLiteral("chinese"),
        "[INI]\nCommunication%20Port=COM2\nHumidity=\"75%\"\nManufacturer=\"杭州照明, Ltd.\"\n"
        "Number=2100000000\nOperator=王工\nTemperature=\\x4e8c\\x5341\nType=@ByteArray(YZ40)\n\n"
        "[Save]\nCalHarm=CSA\nShowMAW=1\n\n[Ports]\nCOM1=/dev/ttyUSB0\nCOM2=ttyS5\n");
    put("settings", QStringLiteral("by-hand"),
        "; written by hand\n[ini]\nNumber = 2147483647 \nType=a,b,c\nManufacturer=\"quoted\\\"\\ttab\"\n"
        "[SAVE]\nCalHarm=iec\nShowMAW=-7\nOther=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)\n[General]\nkey=value\n"
        "[Extra]\nlist=1, 2, 3\nempty=\n");
    put("settings", QStringLiteral("broken"), "[INI\nNumber=12abc\n\x01\xff\n=novalue\n[]\nx=1\n");
}

void language()
{
    const char *lines[] = {"English:0\n",   "English:1\n",          "English:-1\n",
                           "English: +7\n", "English:2147483648\n", "English:\n\t-0012"};
    int i = 0;
    for (const char *line : lines)
        put("language", QStringLiteral("set-%1.lang").arg(i++), line);
}

void limits()
{
    LimitProfiles set;
    set.defaultProfile.limit(LimitQuantity::InputVoltage) = Limit{198.0, 242.0};
    for (const LimitQuantityInfo &q : LimitQuantities()) {
        LimitProfile p;
        p.type = QStringLiteral("T8-%1W").arg(int(q.quantity) + 10);
        p.harmonicCheck = int(q.quantity) % 2 == 0;
        p.limit(q.quantity) = Limit{0.5, 1.5e3};
        set.profiles.push_back(p);
    }
    LimitProfile family;
    family.type = QStringLiteral("电子镇流器 T5-*-?");
    family.limit(LimitQuantity::PowerFactor).min = 0.95;
    family.limit(LimitQuantity::LampCrestFactor).max = 1.7;
    set.profiles.push_back(family);
    put("limits", QStringLiteral("written.json"), LimitsFileBytes(set));
    put("limits", QStringLiteral("default-only.json"), LimitsFileBytes(LimitProfiles()));
    put("limits", QStringLiteral("by-hand.json"),
        "\xEF\xBB\xBF{\"profiles\": [{\"type\": \" t8 \", \"limits\": {\"PF\": {\"min\": 9e-1, \"max\": null}, "
        "\"Alcf\": {\"max\": 1.7E0}}}, {\"type\": \"T*\", \"harmonicCheck\": false}], \"version\": 1.0}");
    put("limits", QStringLiteral("damaged.json"),
        "{\"profiles\": [{\"type\": \"T8\", \"limits\": {\"Vlrms\": {\"min\": 95,}}}]}");
    put("limits", QStringLiteral("extremes.json"),
        "{\"default\": {\"limits\": {\"Vrms\": {\"min\": -1.7976931348623157e308, \"max\": 1.7976931348623157e308}, "
        "\"PF\": {\"min\": -0.0, \"max\": 5e-324}}}}");
}

void station()
{
    const QByteArray pattern = "^(?:(?<type>[^;]+);)?(?<number>[0-9]{1,9})$\n";
    put("station", QStringLiteral("typed"), pattern + "T5-14W\nT8-36W;1042");
    put("station", QStringLiteral("bare"), pattern + "T5-14W\n1042");
    put("station", QStringLiteral("climbing"), pattern + "T5\n../../etc;7");
    put("station", QStringLiteral("dots"), pattern + "..\n7");
    put("station", QStringLiteral("control"), pattern + "T5\na/b\\c\x01\x7f;999999999");
    put("station", QStringLiteral("own"), "^U(?<number>\\d+)(?<type>[A-Z]*)$\n\nU77KX");
    put("station", QStringLiteral("broken"), "(?<number>[0-9]+\nT8\n12");
    put("station", QStringLiteral("backtracking"), "^(?<number>(1+)+)$\nT8\n1111111111111111111111112");
}

void live()
{
    TestRecord record;
    record.Vrms = 220.1f;
    record.inputCurrentWave[7] = -0.25f;
    ProductRecord product;
    product.type = QStringLiteral("T8-36W");
    Verdict verdict;
    verdict.outcome = VerdictOutcome::Fail;
    const std::string result = LiveResultJson(
        MakeLiveTest(SectionInput, record, product, QStringLiteral("COM1"), verdict, QStringLiteral("u-1"),
                     QDateTime(QDate(2027, 1, 3), QTime(23, 50), Qt::UTC)),
        QStringLiteral("bench7"));
    const std::string state = LiveStateJson(BenchState::Testing, QStringLiteral("2027-01-03T23:50:00.000Z"),
                                            QStringLiteral("FAIL: PF 0.60 < 0.90"));
    // A queue line as the publisher writes it: the uid and the message as a JSON string.
    const auto line = [](const char *uid, const std::string &payload) {
        QJsonObject o;
        o.insert(QStringLiteral("uid"), QLatin1String(uid));
        o.insert(QStringLiteral("payload"), QString::fromStdString(payload));
        return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    };
    const QByteArray queue = line("u-1", result) + line("u-2", state) + line("u-1", "{}");
    put("live", QStringLiteral("result.bin"),
        queue + QByteArray(1, '\0') + "orvalt/bench7/result\n" + QByteArray::fromStdString(result));
    put("live", QStringLiteral("state.bin"),
        queue.left(queue.size() / 2) + QByteArray(1, '\0') + "orvalt/bench7\n" +
            QByteArray::fromStdString(state));
}

void history()
{
    TestRecord record;
    record.Vrms = 220.5f;
    record.Power = std::numeric_limits<float>::quiet_NaN();
    record.Vlrms = -std::numeric_limits<float>::infinity();
    record.startVlPeakTime = 1e-38f;
    ProductRecord product;
    product.type = QStringLiteral("电子镇流器 T8-36W");
    product.number = -2147483647 - 1;
    product.inspector = QStringLiteral("王工");
    QByteArray queue;
    QStringList uids;
    for (SectionFlags section : {SectionInput, SectionOutput, SectionStart, SectionInputStart}) {
        HistoryEntry e;
        e.row = MakeHistoryRow(section, record, product, QStringLiteral("COM1"), QStringLiteral("ab12"));
        e.row.verdict = QStringLiteral("FAIL: PF 0.82 < 0.90");
        e.row.simulated = section == SectionOutput;
        uids << e.row.uid;
        queue += QJsonDocument(HistoryEntryToJson(e)).toJson(QJsonDocument::Compact) + '\n';
    }
    HistoryEntry path;
    path.type = HistoryEntry::Type::DocumentPath;
    path.path = QStringLiteral("/srv/line3/单元 7.vlk");
    path.uids = uids;
    queue += QJsonDocument(HistoryEntryToJson(path)).toJson(QJsonDocument::Compact) + '\n';
    put("history", QStringLiteral("written.jsonl"), queue);
    put("history", QStringLiteral("torn.jsonl"), queue + queue.left(queue.indexOf('\n') / 2));
    put("history", QStringLiteral("foreign.jsonl"),
        "{\"entry\": \"row\"}\n[1, 2]\n\n  \t\n{\"entry\": \"row\", \"uid\": \"x\", \"values\": {\"Vrms\": \"a\", "
        "\"nope\": 1, \"Arms\": 1e999}, \"product_number\": 1e20}\nnot json\r\n" +
            queue.left(queue.indexOf('\n')));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds OUTDIR DATADIR\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    const QString dataDir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + QLatin1Char('/');
    g_appDir = dataDir;
    documents();
    calibration(dataDir);
    settings();
    language();
    limits();
    history();
    live();
    station();
    return 0;
}
