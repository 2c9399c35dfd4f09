#include "record/JsonWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

std::string written(float value)
{
    std::string out;
    AppendNumber(out, value);
    return out;
}

bool readsBackAs(const std::string &text, float value)
{
    float back = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() &&
           std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(value);
}

// The significant digits of a number's text, without a sign, point, exponent or the zeros that
// stand before or after them.
int significantDigits(const std::string &text)
{
    std::string digits;
    for (const char c : text.substr(0, text.find('e')))
        if (c >= '0' && c <= '9')
            digits += c;
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 1;
    digits.erase(0, first);
    digits.erase(digits.find_last_not_of('0') + 1);
    return static_cast<int>(digits.size());
}

// Whether a text with fewer significant digits reads back as `value`: the nearest decimals of
// n - 1 digits, below and above the value, are the only ones that can.
bool shorterReadsBack(float value, int n)
{
    if (n <= 1)
        return false;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", n - 2, double(value));
    const std::string text(buffer);
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.erase(0, 1);
    const long long m = std::stoll(mantissa);
    const int exponent = std::atoi(text.c_str() + e + 1) - (n - 2);
    for (const long long candidate : {m - 1, m, m + 1}) {
        const std::string other =
            (negative ? "-" : "") + std::to_string(candidate) + "e" + std::to_string(exponent);
        if (readsBackAs(other, value))
            return true;
    }
    return false;
}

// Every float the exports write: it reads back as the very same float, and no text of fewer
// digits would (a whole number of 2^24 and more is written out with all its digits).
void expectShortestThatReadsBack(float value)
{
    const std::string text = written(value);
    ASSERT_TRUE(readsBackAs(text, value)) << text;
    const bool wholeWrittenOut =
        text.find_first_of(".e") == std::string::npos && std::fabs(value) >= 16777216.0f;
    if (!wholeWrittenOut) {
        EXPECT_FALSE(shorterReadsBack(value, significantDigits(text))) << text;
    }
}

TEST(FloatNumbers, TextsOfEachForm)
{
    const struct {
        float value;
        const char *text;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {0.1f, "0.1"},
        {-219.8587f, "-219.8587"},
        {0.15755785f, "0.15755785"},
        // Fixed while it is no longer than scientific; a tie goes to fixed.
        {0.001f, "0.001"},
        {0.0001f, "1e-04"},
        {0.00012345f, "0.00012345"},
        {0.000012345f, "1.2345e-05"},
        {10000.0f, "10000"},
        {100000.0f, "1e+05"},
        {123456.0f, "123456"},
        // A whole number comes out with the exact digits of the float.
        {123456789.0f, "123456792"},
        {1e13f, "1e+13"},
        {3.092282e-11f, "3.092282e-11"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::min(), "1.1754944e-38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {-std::numeric_limits<float>::denorm_min(), "-1e-45"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(written(c.value), c.text) << c.text;
}

// The places where the form changes, bit pattern by bit pattern around each: subnormals and the
// smallest normals, every power of two and of ten and the bounds of fixed notation, whole numbers
// around 2^24 where floats stop holding every integer, the largest floats; then random bit
// patterns over every exponent and random measurements of the sizes waveforms and spectra have.
TEST(FloatNumbers, TheShortestTextThatReadsBackAsTheSameFloat)
{
    const auto around = [](std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i)
            for (const std::uint32_t sign : {0u, 0x80000000u})
                if (const float value = std::bit_cast<float>((first + i) | sign); std::isfinite(value))
                    expectShortestThatReadsBack(value);
    };
    around(1, 4096);
    around(0x00800000 - 2048, 4096);
    for (int e = 1; e < 255; ++e)
        around((std::uint32_t(e) << 23) - 32, 64);
    for (int e = -45; e <= 38; ++e)
        around(std::max(std::bit_cast<std::uint32_t>(std::pow(10.0f, float(e))), 32u) - 32, 64);
    around(std::bit_cast<std::uint32_t>(16777216.0f) - 2048, 4096);
    around(0x7f800000 - 2048, 2048);
    std::mt19937 random(20240521);
    for (int i = 0; i < 50000; ++i) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(value))
            expectShortestThatReadsBack(value);
    }
    std::uniform_real_distribution<float> reading(-400.0f, 400.0f);
    std::uniform_real_distribution<float> exponent(-12.0f, 4.0f);
    for (int i = 0; i < 50000; ++i) {
        expectShortestThatReadsBack(reading(random));
        expectShortestThatReadsBack(std::pow(10.0f, exponent(random)));
        expectShortestThatReadsBack(std::round(reading(random) * 4) / 4);
    }
}

} // namespace
