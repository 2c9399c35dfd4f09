#include "record/FloatChars.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

// The shortest digits come from the interval of reals that round to the float: its ends and the
// value itself, scaled by a power of ten into 32-bit integers with 64-bit approximations of the
// powers of five, then digits are dropped while the ends still differ (the method of Ulf Adams's
// Ryu, which the standard library uses as well). The text around the digits follows
// std::to_chars: fixed notation when it is not longer than scientific, a whole number written
// out exactly.
namespace {

constexpr int kMantissaBits = 23;
constexpr int kExponentBias = 127;
constexpr int kInverseBits = 59; // bits of the reciprocals of the powers of five
constexpr int kPowerBits = 61;   // bits of the powers of five

// floor(log2(5^e)) + 1: the bit length of 5^e.
constexpr int pow5Bits(int e)
{
    return static_cast<int>((static_cast<std::uint32_t>(e) * 1217359u) >> 19) + 1;
}

// floor(log10(2^e)).
constexpr std::uint32_t log10Pow2(int e)
{
    return (static_cast<std::uint32_t>(e) * 78913u) >> 18;
}

// floor(log10(5^e)).
constexpr std::uint32_t log10Pow5(int e)
{
    return (static_cast<std::uint32_t>(e) * 732923u) >> 20;
}

// Wide enough for 5^47, for 2^128 - 1 and for the products of the scaling.
__extension__ typedef unsigned __int128 Wide;

constexpr Wide pow5(int e)
{
    Wide p = 1;
    for (int i = 0; i < e; ++i)
        p *= 5;
    return p;
}

// floor(2^(bitlength(5^q) - 1 + kInverseBits) / 5^q) + 1, for the exponents of floats of 2^2 and
// more (q is at most 30, where the dividend is 2^128 and no power of five divides it).
constexpr std::array<std::uint64_t, 31> kInversePowers = [] {
    std::array<std::uint64_t, 31> table{};
    for (int q = 0; q < 31; ++q) {
        const int shift = pow5Bits(q) - 1 + kInverseBits;
        const Wide dividend = shift == 128 ? ~Wide(0) : Wide(1) << shift;
        table[q] = static_cast<std::uint64_t>(dividend / pow5(q)) + 1;
    }
    return table;
}();

// The top kPowerBits bits of 5^i, for the smaller floats.
constexpr std::array<std::uint64_t, 48> kPowers = [] {
    std::array<std::uint64_t, 48> table{};
    for (int i = 0; i < 48; ++i) {
        const int bits = pow5Bits(i);
        const Wide p = pow5(i);
        table[i] = static_cast<std::uint64_t>(bits > kPowerBits ? p >> (bits - kPowerBits)
                                                                : p << (kPowerBits - bits));
    }
    return table;
}();

// floor(m * factor / 2^shift), for shift > 32.
inline std::uint32_t mulShift(std::uint32_t m, std::uint64_t factor, int shift)
{
    return static_cast<std::uint32_t>((Wide(m) * factor) >> shift);
}

inline bool multipleOfPowerOf5(std::uint32_t value, std::uint32_t p)
{
    std::uint32_t count = 0;
    while (value % 5 == 0) {
        value /= 5;
        ++count;
    }
    return count >= p;
}

inline bool multipleOfPowerOf2(std::uint32_t value, std::uint32_t p)
{
    return (value & ((1u << p) - 1)) == 0;
}

struct Decimal {
    std::uint32_t digits;
    int exponent; // the value is digits * 10^exponent
};

// The shortest digits of the finite, non-zero float with these fields; of several, the nearest
// to it, and of two as near, the even one.
Decimal shortest(std::uint32_t mantissa, std::uint32_t biased)
{
    int e2;
    std::uint32_t m2;
    if (biased == 0) {
        e2 = 1 - kExponentBias - kMantissaBits - 2;
        m2 = mantissa;
    } else {
        e2 = static_cast<int>(biased) - kExponentBias - kMantissaBits - 2;
        m2 = (1u << kMantissaBits) | mantissa;
    }
    // An even mantissa reads back from the ends of its interval too (ties round to even).
    const bool acceptBounds = (m2 & 1) == 0;

    // The value and the ends of its interval, in quarters of its unit in the last place; below a
    // power of two the lower neighbour is half as far.
    const std::uint32_t mv = 4 * m2;
    const std::uint32_t mp = 4 * m2 + 2;
    const std::uint32_t mmShift = mantissa != 0 || biased <= 1;
    const std::uint32_t mm = 4 * m2 - 1 - mmShift;

    std::uint32_t vr, vp, vm;
    int e10;
    bool vmIsTrailingZeros = false;
    bool vrIsTrailingZeros = false;
    std::uint32_t lastRemovedDigit = 0;
    if (e2 >= 0) {
        const std::uint32_t q = log10Pow2(e2);
        e10 = static_cast<int>(q);
        const int k = kInverseBits + pow5Bits(static_cast<int>(q)) - 1;
        const int i = -e2 + static_cast<int>(q) + k;
        vr = mulShift(mv, kInversePowers[q], i);
        vp = mulShift(mp, kInversePowers[q], i);
        vm = mulShift(mm, kInversePowers[q], i);
        if (q != 0 && (vp - 1) / 10 <= vm / 10) {
            // The loop below removes no digit: the one that the scaling dropped decides the rounding.
            const int l = kInverseBits + pow5Bits(static_cast<int>(q - 1)) - 1;
            lastRemovedDigit = mulShift(mv, kInversePowers[q - 1], -e2 + static_cast<int>(q) - 1 + l) % 10;
        }
        if (q <= 9) {
            // Only one of the three can be a multiple of 5.
            if (mv % 5 == 0)
                vrIsTrailingZeros = multipleOfPowerOf5(mv, q);
            else if (acceptBounds)
                vmIsTrailingZeros = multipleOfPowerOf5(mm, q);
            else
                vp -= multipleOfPowerOf5(mp, q);
        }
    } else {
        const std::uint32_t q = log10Pow5(-e2);
        e10 = static_cast<int>(q) + e2;
        const int i = -e2 - static_cast<int>(q);
        const int k = pow5Bits(i) - kPowerBits;
        int j = static_cast<int>(q) - k;
        vr = mulShift(mv, kPowers[i], j);
        vp = mulShift(mp, kPowers[i], j);
        vm = mulShift(mm, kPowers[i], j);
        if (q != 0 && (vp - 1) / 10 <= vm / 10) {
            j = static_cast<int>(q) - 1 - (pow5Bits(i + 1) - kPowerBits);
            lastRemovedDigit = mulShift(mv, kPowers[i + 1], j) % 10;
        }
        if (q <= 1) {
            // mv, mp and mm all end in at least two zero bits.
            vrIsTrailingZeros = true;
            if (acceptBounds)
                vmIsTrailingZeros = mmShift == 1;
            else
                --vp;
        } else if (q < 31) {
            vrIsTrailingZeros = multipleOfPowerOf2(mv, q - 1);
        }
    }

    int removed = 0;
    std::uint32_t output;
    if (vmIsTrailingZeros || vrIsTrailingZeros) {
        // The rare exact case: an end of the interval or the value itself has no digit beyond.
        while (vp / 10 > vm / 10) {
            vmIsTrailingZeros &= vm % 10 == 0;
            vrIsTrailingZeros &= lastRemovedDigit == 0;
            lastRemovedDigit = vr % 10;
            vr /= 10;
            vp /= 10;
            vm /= 10;
            ++removed;
        }
        if (vmIsTrailingZeros) {
            while (vm % 10 == 0) {
                vrIsTrailingZeros &= lastRemovedDigit == 0;
                lastRemovedDigit = vr % 10;
                vr /= 10;
                vp /= 10;
                vm /= 10;
                ++removed;
            }
        }
        // Exactly halfway: round to even.
        if (vrIsTrailingZeros && lastRemovedDigit == 5 && vr % 2 == 0)
            lastRemovedDigit = 4;
        output = vr + ((vr == vm && (!acceptBounds || !vmIsTrailingZeros)) || lastRemovedDigit >= 5);
    } else {
        // Only the first digit removed decides the rounding here, so two can go at a time.
        while (vp / 100 > vm / 100) {
            lastRemovedDigit = (vr / 10) % 10;
            vr /= 100;
            vp /= 100;
            vm /= 100;
            removed += 2;
        }
        if (vp / 10 > vm / 10) {
            lastRemovedDigit = vr % 10;
            vr /= 10;
            vp /= 10;
            vm /= 10;
            ++removed;
        }
        output = vr + (vr == vm || lastRemovedDigit >= 5);
    }
    return {output, e10 + removed};
}

// The number of digits of v, which has at most nine.
int decimalLength9(std::uint32_t v)
{
    if (v >= 100000000)
        return 9;
    if (v >= 10000000)
        return 8;
    if (v >= 1000000)
        return 7;
    if (v >= 100000)
        return 6;
    if (v >= 10000)
        return 5;
    if (v >= 1000)
        return 4;
    if (v >= 100)
        return 3;
    return v >= 10 ? 2 : 1;
}

// The eight digits of v < 10^8, with leading zeros, as characters in memory order: the halves
// and then their quarters are worked on side by side in one 64-bit word.
inline void writeEightDigits(char *out, std::uint32_t v)
{
    const std::uint64_t merged = (v / 10000) | (std::uint64_t(v % 10000) << 32);
    const std::uint64_t hundreds0 = ((merged * 10486) >> 20) & ((0x7Full << 32) | 0x7F); // / 100
    const std::uint64_t hundreds = ((merged - 100 * hundreds0) << 16) + hundreds0;
    std::uint64_t tens = ((hundreds * 103) >> 10) & 0x000F000F000F000Full; // / 10
    tens += (hundreds - 10 * tens) << 8;
    tens |= 0x3030303030303030ull;
    std::memcpy(out, &tens, 8);
}

// The digits of a whole number, at most 14 here.
char *writeWhole(char *out, std::uint64_t v)
{
    char digits[24];
    char *p = digits + sizeof digits;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    const auto n = static_cast<std::size_t>(digits + sizeof digits - p);
    std::memcpy(out, p, n);
    return out + n;
}

// Writes the text into `out`, which has room for 48 characters beyond what the text needs, and
// returns its end.
char *format(char *out, float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t mantissa = bits & ((1u << kMantissaBits) - 1);
    const std::uint32_t biased = (bits >> kMantissaBits) & 0xff;
    char *p = out;
    if (bits >> 31)
        *p++ = '-';
    if (biased == 0xff) {
        std::memcpy(p, mantissa ? "nan" : "inf", 3);
        return p + 3;
    }
    if (biased == 0 && mantissa == 0) {
        *p = '0';
        return p + 1;
    }

    const Decimal d = shortest(mantissa, biased);
    const int length = decimalLength9(d.digits);
    // The digits, right-aligned in nine places: `digits` is the first of them.
    char nine[32] = {};
    nine[0] = static_cast<char>('0' + d.digits / 100000000);
    writeEightDigits(nine + 1, d.digits % 100000000);
    const char *digits = nine + 9 - length;

    // Fixed notation while it is no longer than scientific ("0.001" beside "1e-03", "10000"
    // beside "1e+04").
    const int lower = length == 1 ? -3 : -(length + 3);
    const int upper = length == 1 ? 4 : 5;
    if (d.exponent >= lower && d.exponent <= upper) {
        if (d.exponent >= 0) {
            // A whole number is written as printf's %.0f writes it: every digit of the float's
            // exact value (below 10^14 here), which may differ from the shortest digits padded
            // with zeros ("123456792", not "123456790").
            return writeWhole(p, static_cast<std::uint64_t>(std::fabs(value)));
        }
        const int integerDigits = length + d.exponent;
        if (integerDigits > 0) {
            // "12.345"
            std::memcpy(p, digits, 16);
            p[integerDigits] = '.';
            std::memcpy(p + integerDigits + 1, digits + integerDigits, 16);
            return p + length + 1;
        }
        // "0.00123"
        const int zeros = -integerDigits;
        std::memcpy(p, "0.00000000", 8);
        std::memcpy(p + 2 + zeros, digits, 16);
        return p + 2 + zeros + length;
    }

    // "1.2345e-07": the first digit, the point when more follow, the exponent of at least two
    // digits.
    const int exponent = d.exponent + length - 1;
    p[0] = digits[0];
    if (length > 1) {
        p[1] = '.';
        std::memcpy(p + 2, digits + 1, 16);
        p += length + 1;
    } else {
        p += 1;
    }
    p[0] = 'e';
    p[1] = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    p[2] = static_cast<char>('0' + magnitude / 10);
    p[3] = static_cast<char>('0' + magnitude % 10);
    return p + 4;
}

} // namespace

char *WriteFloatChars(char *first, float value)
{
    // Put together where overlong writes do no harm, then moved in one piece.
    char text[64] = {};
    char *const end = format(text, value);
    std::memcpy(first, text, kFloatCharsRoom);
    return first + (end - text);
}
