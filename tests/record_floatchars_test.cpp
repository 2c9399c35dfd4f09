#include "record/FloatChars.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string standard(float value)
{
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string ours(float value)
{
    // Marks beyond the room the writer may use show a write past it.
    char buffer[kFloatCharsRoom + 8];
    std::memset(buffer, '#', sizeof buffer);
    char *end = WriteFloatChars(buffer, value);
    EXPECT_LE(end - buffer, kFloatCharsRoom - 1);
    EXPECT_EQ(std::string(buffer + kFloatCharsRoom, 8), "########");
    return std::string(buffer, end);
}

// Every bit pattern from `first` on, `count` of them, and the same with the sign set; returns
// how many differed.
int differencesFrom(std::uint32_t first, std::uint32_t count)
{
    int differences = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        for (const std::uint32_t sign : {0u, 0x80000000u}) {
            const float value = std::bit_cast<float>((first + i) | sign);
            if (ours(value) != standard(value)) {
                if (++differences <= 5)
                    ADD_FAILURE() << std::hex << std::bit_cast<std::uint32_t>(value) << ": '" << ours(value)
                                  << "', the standard library gives '" << standard(value) << "'";
            }
        }
    }
    return differences;
}

TEST(FloatChars, TextsOfEachForm)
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
        {-std::numeric_limits<float>::quiet_NaN(), "-nan"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ours(c.value), c.text) << c.text;
        EXPECT_EQ(ours(c.value), standard(c.value)) << c.text;
    }
}

// The places where the method or the form changes, bit pattern by bit pattern around each:
// subnormals and the smallest normals, every power of two and of ten and the bounds of fixed
// notation, whole numbers around 2^24 where floats stop holding every integer, the largest
// floats and the patterns that are no number.
TEST(FloatChars, SameBytesAsTheStandardLibraryWhereTheFormChanges)
{
    int differences = differencesFrom(0, 1 << 16);
    differences += differencesFrom(0x00800000 - (1 << 12), 1 << 13);
    for (int e = 1; e < 255; ++e)
        differences += differencesFrom((std::uint32_t(e) << 23) - 64, 128);
    for (int e = -45; e <= 38; ++e) {
        const auto bits = std::bit_cast<std::uint32_t>(std::pow(10.0f, float(e)));
        differences += differencesFrom(bits - 64, 128);
    }
    differences += differencesFrom(std::bit_cast<std::uint32_t>(16777216.0f) - (1 << 12), 1 << 13);
    differences += differencesFrom(std::bit_cast<std::uint32_t>(1e14f) - (1 << 12), 1 << 13);
    differences += differencesFrom(0x7f800000 - (1 << 12), (1 << 12) + 16);
    differences += differencesFrom(0x7fffff00, 0x100);
    EXPECT_EQ(differences, 0);
}

// Random bit patterns over every exponent, and random measurements of the sizes waveforms and
// spectra have.
TEST(FloatChars, SameBytesAsTheStandardLibraryForRandomFloats)
{
    std::mt19937 random(20240521);
    int differences = 0;
    for (int i = 0; i < 200000; ++i) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        differences += ours(value) != standard(value);
    }
    std::uniform_real_distribution<float> reading(-400.0f, 400.0f);
    std::uniform_real_distribution<float> exponent(-12.0f, 4.0f);
    for (int i = 0; i < 200000; ++i) {
        const float values[] = {reading(random), std::pow(10.0f, exponent(random)),
                                std::round(reading(random) * 4) / 4};
        for (const float value : values)
            differences += ours(value) != standard(value);
    }
    EXPECT_EQ(differences, 0);
}

} // namespace
