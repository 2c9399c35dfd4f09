#pragma once
// How the simulated mainframe's ADC maps physical values to frame words. The numbers are those of
// the calibration files that ship with the program (data/dat1.dat .. dat3.dat), so a simulated
// ballast reads back as the values it was built from. A word is 2048 + value / gain, 12 bits.
namespace simcal {
constexpr double kAdcZero = 2048.0;
constexpr int kAdcMax = 4095;

// Input frame and input-start frame (dat1.dat).
constexpr double kInputVoltsPerCount = 0.25;
constexpr double kInputAmpsPerCountRangeA = 0.001; // range byte 0xAA
constexpr double kInputAmpsPerCountRangeB = 0.01;
constexpr double kHighFrequencyAmpsPerCount = 0.0001;
constexpr double kInputStartVoltsPerCount = 0.25;
constexpr double kInputStartAmpsPerCount = 0.01;
constexpr double kPeriodCountClock = 750000.0; // period count = clock / mains frequency

// Output frame (dat2.dat, the same gains at every frequency).
constexpr double kLampVoltsPerCount = 0.2;
constexpr double kLampAmpsPerCount = 0.001;
constexpr double kOutputWattsPerCount = 0.1;
constexpr double kOscillationHzPerCount = 10.0;

// Start frame (dat3.dat).
constexpr double kStartVoltsPerCount = 0.5;
constexpr double kStartAmpsPerCount = 0.001;
} // namespace simcal
