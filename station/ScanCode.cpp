/*
 * Checks a scanned code in steps: the pattern itself, the code's length and shape, the number's
 * range, then the type as a folder name. The constructor compiles the pattern once and keeps any
 * problem as text, which read() hands out for every code. The caller's unit is filled only after
 * the last check, so a refused code leaves it unchanged.
 */
#include "station/ScanCode.h"

#include "platform/Language.h"
#include "station/UnitFiles.h"

namespace {
// The product record's range of numbers.
constexpr qlonglong kMostNumber = 999999999;
// A scanner types a line; anything longer is no unit code, and is not shown in full.
constexpr int kLongestCode = 200;
} // namespace

ScanPattern::ScanPattern(const QString &pattern) : expression(pattern)
{
    if (!expression.isValid()) {
        // The offset counts from 0, the message from 1.
        problem = tx("The scan pattern \"%1\" of the settings is not a valid regular expression (%2, at "
                     "character %3): every code is refused.",
                     "设置中的扫描模式“%1”不是有效的正则表达式（%2，第 %3 个字符）：所有编码都被拒绝。")
                      .arg(pattern, expression.errorString())
                      .arg(expression.patternErrorOffset() + 1);
    } else if (!expression.namedCaptureGroups().contains(QStringLiteral("number"))) {
        problem = tx("The scan pattern \"%1\" of the settings has no group named number: every code is "
                     "refused.",
                     "设置中的扫描模式“%1”没有名为 number 的组：所有编码都被拒绝。")
                      .arg(pattern);
    }
}

bool ScanPattern::read(const QString &code, const QString &currentType, ScannedUnit *unit,
                       QString *reason) const
{
    const QString shown = code.size() > kLongestCode ? code.left(kLongestCode) + QChar(0x2026) : code;
    if (!valid()) {
        *reason = problem;
        return false;
    }
    // An overlong code gets an empty match without running the expression, so it is refused below
    // like any code that does not fit.
    const QRegularExpressionMatch match =
        code.size() > kLongestCode ? QRegularExpressionMatch() : expression.match(code);
    if (!match.hasMatch()) {
        *reason = tx("\"%1\" is not a unit's code.", "“%1”不是产品编码。").arg(shown);
        return false;
    }
    bool isNumber = false;
    // Read as 64 bits so that the range can be checked before narrowing to int. "007" gives 7,
    // while the serial keeps the zeros; "0" and "1000000000" are refused.
    const qlonglong number = match.captured(QStringLiteral("number")).trimmed().toLongLong(&isNumber);
    if (!isNumber || number < 1 || number > kMostNumber) {
        *reason =
            tx("\"%1\": the number must be from 1 to 999999999.", "“%1”：编号必须在 1 到 999999999 之间。")
                .arg(shown);
        return false;
    }
    // An optional group may exist and yet take no part in the match. With the default pattern
    // "AB;12" brings type AB, while "12" falls back to the current type.
    const bool hasType = expression.namedCaptureGroups().contains(QStringLiteral("type")) &&
                         match.hasCaptured(QStringLiteral("type"));
    const QString type = hasType ? match.captured(QStringLiteral("type")) : currentType;
    if (!UsableTypeFolder(type)) {
        *reason =
            type.isEmpty()
                ? tx("\"%1\" has no product type, and none is set: scan a code with its type.",
                     "“%1”没有产品型号，当前也没有设定型号：请扫描带型号的编码。")
                      .arg(shown)
                : tx("\"%1\": the type \"%2\" cannot name a folder.", "“%1”：型号“%2”不能用作文件夹名。")
                      .arg(shown, type);
        return false;
    }
    unit->serial = code;
    unit->type = type;
    unit->number = int(number);
    return true;
}
