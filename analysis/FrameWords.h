#pragma once
#include <cmath>
#include <cstdint>

// Frame words are 16-bit little-endian unsigned integers.
inline std::int32_t FrameWord(const std::uint8_t *frame, int byteOffset)
{
    return static_cast<std::int32_t>(frame[byteOffset]) |
           (static_cast<std::int32_t>(frame[byteOffset + 1]) << 8);
}

// Truncation toward zero of a value that may come from a calibration file: NaN gives 0 and
// anything beyond a million counts is held there, so the conversion is always defined.
inline std::int32_t TruncCounts(float value)
{
    if (!(value == value))
        return 0;
    if (value > 1.0e6f)
        return 1000000;
    if (value < -1.0e6f)
        return -1000000;
    return static_cast<std::int32_t>(value);
}
