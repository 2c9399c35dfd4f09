/*
 * Reads, checks and writes the JSON file of limit profiles, and words the reason when a file is
 * refused. ReadLimitsFile examines the path and fetches the bytes, ParseLimitsFile takes them
 * apart through readProfile and readLimit, and CheckLimitProfiles then judges the whole. Reading
 * is strict: one unknown name at any level refuses the file, so a misspelt limit cannot go
 * unnoticed. Profiles are gathered in a local object and reach the caller only when everything has
 * passed. LimitsFileBytes writes the same layout back.
 */
#include "limits/LimitsFile.h"

#include "platform/Language.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace {

const char kFileName[] = "Orvalt-limits.json";
// Written into each file and the only version number the reader accepts.
constexpr int kVersion = 1;

// Where a fault lies: "profile 3 (T8-36W)", "the default profile".
QString placeOf(int index, const QString &type)
{
    // Callers count profiles from 0 and pass -1 for the default one; the message counts from 1.
    if (index < 0)
        return tx("the default profile", "默认限值");
    // The type goes in last, so a "%1" typed into it is not taken for a placeholder.
    return tx("profile %1 (%2)", "第 %1 个型号（%2）").arg(index + 1).arg(type);
}

QString unknownName(const QString &place, const QString &name)
{
    // Both texts go in with one call, so a "%2" inside the place is left as it is.
    return tx("%1: \"%2\" is no name the program knows.", "%1：“%2”不是本程序认识的名称。").arg(place, name);
}

// Line and column of a byte offset, both from 1, as an editor counts them.
QString positionOf(const QByteArray &bytes, int offset)
{
    // Clamped, so an offset past the end gives the position of the end.
    const qsizetype end = std::clamp<qsizetype>(offset, 0, bytes.size());
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < end; ++i)
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    const qsizetype column = QString::fromUtf8(bytes.mid(lineStart, end - lineStart)).size() + 1;
    return tx("line %1, column %2", "第 %1 行第 %2 列").arg(line).arg(column);
}

// The toolkit's words for a JSON syntax fault, as the program's own: the toolkit's translations
// would put another language into the English reason that the files keep.
QString syntaxFault(QJsonParseError::ParseError error)
{
    using E = QJsonParseError;
    switch (error) {
    case E::UnterminatedObject: return tx("unterminated object", "对象没有结束");
    case E::MissingNameSeparator: return tx("missing name separator", "缺少名称后的冒号");
    case E::UnterminatedArray: return tx("unterminated array", "列表没有结束");
    case E::MissingValueSeparator: return tx("missing value separator", "缺少值之间的逗号");
    case E::IllegalValue: return tx("illegal value", "非法的值");
    case E::TerminationByNumber: return tx("invalid termination by number", "文件在数字处意外结束");
    case E::IllegalNumber: return tx("illegal number", "非法的数字");
    case E::IllegalEscapeSequence: return tx("invalid escape sequence", "非法的转义序列");
    case E::IllegalUTF8String: return tx("invalid UTF8 string", "非法的 UTF-8 字符串");
    case E::UnterminatedString: return tx("unterminated string", "字符串没有结束");
    case E::MissingObject: return tx("object is missing after a comma", "逗号后缺少对象");
    case E::DeepNesting: return tx("too deeply nested document", "嵌套过深");
    case E::DocumentTooLarge: return tx("too large document", "文档过大");
    case E::GarbageAtEnd: return tx("garbage at the end of the document", "文档末尾有多余的内容");
    case E::NoError: break;
    }
    // Reached for a code that has no words of its own above.
    return tx("not JSON", "不是 JSON");
}

// Sets only the sides the object names, so the limit must come in empty. {"min": 0.95} leaves the
// maximum unset, and {} is accepted as no limit. Whether the minimum is above the maximum is left
// to CheckLimitProfiles.
bool readLimit(const QJsonValue &value, const QString &place, const QString &key, Limit *limit,
               QString *problem)
{
    if (!value.isObject()) {
        *problem = tx("%1: the limit \"%2\" is no object with \"min\" and \"max\".",
                      "%1：限值“%2”不是含“min”和“max”的对象。")
                       .arg(place, key);
        return false;
    }
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const bool isMin = it.key() == QLatin1String("min");
        if (!isMin && it.key() != QLatin1String("max")) {
            *problem = unknownName(place + QStringLiteral(" ") + key, it.key());
            return false;
        }
        // null says the same as leaving the side out.
        if (it.value().isNull())
            continue;
        // A number in quotes is a string to JSON and is refused here.
        if (!it.value().isDouble() || !std::isfinite(it.value().toDouble())) {
            *problem = tx("%1: the %2 of \"%3\" is not a number.", "%1：“%3”的%2不是数字。")
                           .arg(place, isMin ? tx("minimum", "最小值") : tx("maximum", "最大值"), key);
            return false;
        }
        (isMin ? limit->min : limit->max) = it.value().toDouble();
    }
    return true;
}

// A key that is left out keeps its value from a new LimitProfile: harmonic check on, no limits.
// After a failure the profile may be half filled; ParseLimitsFile then drops it.
bool readProfile(const QJsonValue &value, int index, bool isDefault, LimitProfile *profile, QString *problem)
{
    // The type is not known yet, so the first messages name a profile by number alone; place is
    // replaced once the type has been read.
    QString place = isDefault ? placeOf(-1, QString()) : tx("profile %1", "第 %1 个型号").arg(index + 1);
    if (!value.isObject()) {
        *problem = tx("%1 is no object.", "%1不是对象。").arg(place);
        return false;
    }
    const QJsonObject o = value.toObject();
    *profile = LimitProfile();
    if (!isDefault) {
        // Fetched ahead of the loop, because the object hands out its keys sorted by name and
        // "harmonicCheck" and "limits" would come before "type", leaving their messages without
        // it.
        const QJsonValue type = o.value(QLatin1String("type"));
        if (!type.isString() || type.toString().trimmed().isEmpty()) {
            *problem = tx("%1 has no product type (\"type\").", "%1没有产品型号（“type”）。").arg(place);
            return false;
        }
        profile->type = type.toString().trimmed();
        place = placeOf(index, profile->type);
    }
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString &key = it.key();
        // Only a product's profile may have a type; in the default profile the key falls through
        // to the unknown names.
        if (key == QLatin1String("type") && !isDefault)
            continue;
        if (key == QLatin1String("harmonicCheck")) {
            if (!it.value().isBool()) {
                *problem = tx("%1: \"harmonicCheck\" is neither true nor false.",
                              "%1：“harmonicCheck”不是 true 或 false。")
                               .arg(place);
                return false;
            }
            profile->harmonicCheck = it.value().toBool();
        } else if (key == QLatin1String("limits")) {
            if (!it.value().isObject()) {
                *problem = tx("%1: \"limits\" is no object.", "%1：“limits”不是对象。").arg(place);
                return false;
            }
            const QJsonObject limits = it.value().toObject();
            for (auto l = limits.begin(); l != limits.end(); ++l) {
                // Compared exactly, case included: "PF" is found, "pf" refuses the file.
                const LimitQuantityInfo *q = FindQuantity(l.key());
                if (!q) {
                    *problem = unknownName(place, l.key());
                    return false;
                }
                if (!readLimit(l.value(), place, l.key(), &profile->limit(q->quantity), problem))
                    return false;
            }
        } else {
            *problem = unknownName(place, key);
            return false;
        }
    }
    return true;
}

// The counterpart of readProfile: what it leaves out is what the reader fills in by itself.
QJsonObject profileObject(const LimitProfile &profile, bool isDefault)
{
    QJsonObject o;
    // The reader refuses a "type" in the default profile, so none may be written there.
    if (!isDefault)
        o.insert(QLatin1String("type"), profile.type);
    o.insert(QLatin1String("harmonicCheck"), profile.harmonicCheck);
    QJsonObject limits;
    for (const LimitQuantityInfo &q : LimitQuantities()) {
        const Limit &l = profile.limit(q.quantity);
        // An unset limit is left out, which reads back as unset.
        if (!l.isSet())
            continue;
        QJsonObject limit;
        if (l.min)
            limit.insert(QLatin1String("min"), *l.min);
        if (l.max)
            limit.insert(QLatin1String("max"), *l.max);
        limits.insert(QLatin1String(q.key), limit);
    }
    o.insert(QLatin1String("limits"), limits);
    return o;
}

// Returns the first fault found, or an empty text when there is none; callers test for just that.
QString checkProfile(const LimitProfile &p, int index)
{
    const QString place = placeOf(index, p.type);
    // Worded apart from place, which would end in empty brackets for a blank type.
    if (index >= 0 && p.type.trimmed().isEmpty())
        return tx("%1 has no product type.", "%1没有产品型号。")
            .arg(tx("profile %1", "第 %1 个型号").arg(index + 1));
    for (const LimitQuantityInfo &q : LimitQuantities()) {
        const Limit &l = p.limit(q.quantity);
        // Must come before the comparison below: with a NaN on either side that comparison is
        // false and would let the limit through.
        if ((l.min && !std::isfinite(*l.min)) || (l.max && !std::isfinite(*l.max)))
            return tx("%1: a limit of \"%2\" is not a number.", "%1：“%2”的限值不是数字。").arg(place, q.key);
        // Equal values pass, a limit that allows exactly one value.
        if (l.min && l.max && *l.min > *l.max)
            return tx("%1: the minimum of \"%2\" is above its maximum.", "%1：“%2”的最小值大于最大值。")
                .arg(place, q.key);
    }
    return QString();
}

} // namespace

// Beside the settings file, whose path is made absolute first, so the result does not hang on the
// working directory.
QString DefaultLimitsFilePath()
{
    return QFileInfo(IniSettingsStore::defaultPath()).absolutePath() + QLatin1Char('/') +
           QLatin1String(kFileName);
}

// Gives only the first fault, the default profile's before the others in list order. Both loops
// stop as soon as problem has text.
QString CheckLimitProfiles(const LimitProfiles &profiles)
{
    QString problem = checkProfile(profiles.defaultProfile, -1);
    for (std::size_t i = 0; problem.isEmpty() && i < profiles.profiles.size(); ++i) {
        const LimitProfile &p = profiles.profiles[i];
        problem = checkProfile(p, int(i));
        // Each profile is compared with the earlier ones only, so a pair is met once and the later
        // one is named: "T8-36W" first and "t8-36w" third gives "profile 3 … profile 1". Of two
        // such profiles forType would never pick the second.
        for (std::size_t j = 0; problem.isEmpty() && j < i; ++j)
            if (SameProfileType(profiles.profiles[j].type, p.type))
                problem = tx("%1 has the same type as profile %2.", "%1与第 %2 个型号的型号相同。")
                              .arg(placeOf(int(i), p.type))
                              .arg(j + 1);
    }
    return problem;
}

// On failure *profiles is left untouched and *problem has the reason; on success *problem is not
// written.
bool ParseLimitsFile(const QByteArray &bytes, LimitProfiles *profiles, QString *problem)
{
    // Editors on some systems start a UTF-8 file with a byte order mark, which JSON does not allow.
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    // Blank space alone counts as empty too, and gets plainer words than the parser's syntax
    // fault.
    if (text.trimmed().isEmpty()) {
        *problem = tx("the file is empty.", "文件是空的。");
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // The offset counts from the start of text, after any byte order mark, so the position must be
    // worked out from text and not from bytes.
    if (error.error != QJsonParseError::NoError) {
        *problem = tx("%1: %2.", "%1：%2。").arg(positionOf(text, error.offset), syntaxFault(error.error));
        return false;
    }
    // A list at the top, such as [], is valid JSON but no limits file.
    if (!doc.isObject()) {
        *problem = tx("it is no limits file (no JSON object).", "它不是限值文件（不是 JSON 对象）。");
        return false;
    }
    // Starts with the built-in default profile and an empty list, which stay when the file has no
    // such entries.
    LimitProfiles read;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QString &key = it.key();
        if (key == QLatin1String("version")) {
            // Compared as a number, so 1.0 passes as 1 while "1" in quotes does not. The test runs
            // only when the key is present; a file without a version is read as well.
            if (!it.value().isDouble() || it.value().toDouble() != kVersion) {
                *problem = tx("version %1 of the file is not one this program reads.",
                              "本程序无法读取版本为 %1 的文件。")
                               .arg(it.value().toVariant().toString());
                return false;
            }
        } else if (key == QLatin1String("default")) {
            if (!readProfile(it.value(), -1, true, &read.defaultProfile, problem))
                return false;
        } else if (key == QLatin1String("profiles")) {
            if (!it.value().isArray()) {
                *problem = tx("\"profiles\" is no list.", "“profiles”不是列表。");
                return false;
            }
            const QJsonArray list = it.value().toArray();
            for (qsizetype i = 0; i < list.size(); ++i) {
                LimitProfile p;
                // The first bad profile refuses the whole file; none is skipped.
                if (!readProfile(list.at(i), int(i), false, &p, problem))
                    return false;
                read.profiles.push_back(std::move(p));
            }
        } else {
            *problem = unknownName(tx("the file", "文件"), key);
            return false;
        }
    }
    // Run on the finished whole, since two profiles of the same type show up only when all have
    // been read.
    if (const QString fault = CheckLimitProfiles(read); !fault.isEmpty()) {
        *problem = fault;
        return false;
    }
    *profiles = std::move(read);
    return true;
}

// Makes no check of its own: a minimum above its maximum or a type given twice is written as it
// stands, and the reader would refuse it. CheckLimitProfiles tells beforehand.
QByteArray LimitsFileBytes(const LimitProfiles &profiles)
{
    QJsonObject root;
    root.insert(QLatin1String("version"), kVersion);
    root.insert(QLatin1String("default"), profileObject(profiles.defaultProfile, true));
    QJsonArray list;
    for (const LimitProfile &p : profiles.profiles)
        list.append(profileObject(p, false));
    root.insert(QLatin1String("profiles"), list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Missing leaves both texts empty, Damaged fills them, and in either case *profiles holds the
// built-in default alone. problem must point to a string; problemInEnglish may be null.
LimitsFileState ReadLimitsFile(const QString &path, LimitProfiles *profiles, QString *problem,
                               QString *problemInEnglish)
{
    *profiles = LimitProfiles();
    problem->clear();
    if (problemInEnglish)
        problemInEnglish->clear();
    // The kind of fault is kept instead of its text, because the text may be needed in two
    // languages.
    enum class Fault { None, Dangling, NotPlain, TooLarge, NotPermitted, Unreadable };
    Fault fault = Fault::None;
    QString openError;
    QByteArray bytes;
    const QFileInfo info(path);
    // exists() follows a link, so a link whose target is gone seems not to exist; the second test
    // keeps it from passing as a missing file.
    if (!info.exists() && !info.isSymLink())
        return LimitsFileState::Missing;
    if (!info.exists()) {
        fault = Fault::Dangling;
    } else if (!info.isFile()) {
        // Only a plain file: opening a pipe or a device of that name could wait for ever.
        fault = Fault::NotPlain;
    } else if (info.size() > kLimitsFileMaxBytes) {
        fault = Fault::TooLarge;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            fault = file.error() == QFileDevice::PermissionsError ? Fault::NotPermitted : Fault::Unreadable;
            // Kept here because the message is put together after the file object is gone.
            openError = file.errorString();
        } else {
            // The size may have grown since it was looked at; one byte more than allowed is enough
            // to know.
            bytes = file.read(kLimitsFileMaxBytes + 1);
            // With this fault set the cut-off bytes are never parsed.
            if (bytes.size() > kLimitsFileMaxBytes)
                fault = Fault::TooLarge;
        }
    }
    // The reason in the running language, and again in English for the files that record it; the
    // second time from the same bytes, so both say the same.
    const auto describe = [&](QString *into) {
        switch (fault) {
        case Fault::Dangling: *into = tx("it is a link to nothing.", "它是指向不存在文件的链接。"); break;
        case Fault::NotPlain: *into = tx("it is not a plain file.", "它不是普通文件。"); break;
        case Fault::TooLarge:
            *into = tx("it is larger than a limits file can be.", "文件过大，不是限值文件。");
            break;
        case Fault::NotPermitted:
            *into = tx("it may not be read (permission denied).", "没有读取它的权限。");
            break;
        case Fault::Unreadable: *into = tx("it cannot be read: %1.", "无法读取：%1。").arg(openError); break;
        case Fault::None: {
            LimitProfiles scratch;
            // The only way to a true result. The first call fills the caller's profiles; the one
            // for the English text parses into scratch and leaves them alone.
            return ParseLimitsFile(bytes, into == problem ? profiles : &scratch, into);
        }
        }
        return false;
    };
    if (describe(problem))
        return LimitsFileState::Read;
    if (problemInEnglish) {
        // Lasts to the end of this block, so only the second description is worded in English. Its
        // result needs no look: the same bytes have just been refused.
        const EnglishTextsScope english;
        describe(problemInEnglish);
    }
    return LimitsFileState::Damaged;
}
