#include "platform/PrintfFormat.h"

#include <QTemporaryDir>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <locale.h>
#include <string>

namespace {

std::string formatted(const char *format, double value)
{
    return FormatPrintf(format, value).toStdString();
}

} // namespace

TEST(PrintfFormat, ExactTiesRoundToEvenAndNegativeZeroKeepsItsSign)
{
    struct Case {
        const char *format;
        double value;
        const char *text;
    };
    const Case cases[] = {
        {"%5.1f", 230.25, "230.2"}, // the smoothing example's own value
        {"%5.1f", 230.35, "230.3"}, // 230.35 lies just below the tie in binary
        {"%5.1f", 230.75, "230.8"}, // a tie rounds to the even digit, upward here
        {"%.2f", 0.125, "0.12"},    // a tie
        {"%.2f", 0.375, "0.38"},    // a tie, upward
        {"%5.3f", 0.0625, "0.062"}, // a tie
        {"%5.2fW", 2.5, " 2.50W"},  // width and a text after the number
        {"%5.1f", 0.05, "  0.1"},   // 0.05 lies just above the tie
        {"%.0f", 0.5, "0"},         // a tie to the even 0
        {"%.0f", 1.5, "2"},           {"%.0f", 2.5, "2"},      {"%.1f", -0.0, "-0.0"},
        {"%5.1f", -0.0, " -0.0"},     {"%.1f", -0.04, "-0.0"}, // rounds to a negative zero
        {"%5.1f%%", 12.25, " 12.2%"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatted(c.format, c.value), c.text) << c.format << " " << c.value;
}

TEST(PrintfFormat, HugeAndNonFiniteValuesAreWhollyWritten)
{
    // FLT_MAX in "%5.1f" is 39 digits; DBL_MAX is 309, beyond any small buffer.
    EXPECT_EQ(formatted("%5.1f", FLT_MAX), "340282346638528859811704183484516925440.0");
    const std::string huge = formatted("%5.3f", DBL_MAX);
    EXPECT_EQ(huge.size(), 309u + 4u);
    EXPECT_EQ(huge.substr(0, 6), "179769");
    EXPECT_EQ(huge.substr(huge.size() - 4), ".000");
    EXPECT_EQ(formatted("%5.1f", -FLT_MAX).substr(0, 5), "-3402");
    EXPECT_EQ(formatted("%5.1fV", std::numeric_limits<double>::infinity()), "  infV");
    EXPECT_EQ(formatted("%5.1f", -std::numeric_limits<double>::infinity()), " -inf");
    EXPECT_EQ(formatted("%5.1f", std::numeric_limits<double>::quiet_NaN()), "  nan");
    EXPECT_EQ(FormatPrintf("%2d:%ld", 7, 999999999L), " 7:999999999");
}

TEST(PrintfFormat, TheDecimalPointIsAPointInEveryLocale)
{
    // A locale whose decimal separator is a comma, compiled for this test, put on the thread the
    // way the toolkit's setlocale(LC_ALL, "") puts the user's on the process.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.path().toStdString();
    const std::string command = "localedef -i de_DE -f UTF-8 '" + path + "/de_DE.UTF-8' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef and the locale sources (Debian: locales)";
    ASSERT_EQ(setenv("LOCPATH", path.c_str(), 1), 0);
    const locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(nullptr));
    unsetenv("LOCPATH");
    ASSERT_NE(german, locale_t(nullptr));
    const locale_t previous = uselocale(german);
    char plain[32];
    std::snprintf(plain, sizeof plain, "%5.1f", 230.25);
    EXPECT_STREQ(plain, "230,2"); // the fault the formatter avoids
    EXPECT_EQ(formatted("%5.1fV", 230.25), "230.2V");
    EXPECT_EQ(formatted("%.2f", 0.125), "0.12");
    // The thread's locale is back once the text is made.
    std::snprintf(plain, sizeof plain, "%.1f", 1.5);
    EXPECT_STREQ(plain, "1,5");
    uselocale(previous);
    freelocale(german);
}
