#pragma once
// Calibration files beside the program. Each is plain text: decimal numbers separated by any
// white space, read in sequence (line breaks mean nothing, numbers after the last one used are
// ignored). An ADC word's zero lies at 2048; "counts" below are word - 2048.
//
// dat1.dat, 8 numbers (input test; the input-start test reads the same file differently):
//   1  voltage gain, V per count                        (input and input start)
//   2  current gain, range A (range byte 0xAA), A/count (input)
//   3  current gain, range B (any other range byte)     (input; the input-start current gain)
//   4  unused
//   5  high-frequency current gain, A per count         (input: Armshf = (word-2048-#6)*#5)
//   6  input: high-frequency current offset, counts;  input start: voltage offset, counts
//   7  input start: current offset, counts
//   8  unused
//   Shipped: 0.25 0.001 0.01 0 0.0001 0 0 0
//     input voltage      V = (word - 2048) * 0.25         (311 V peak = 1244 counts)
//     input current      A = (word - 2048) * 0.001 with range byte 0xAA, * 0.01 otherwise
//     high-freq current  A = (word - 2048) * 0.0001       (results below 0.003 A read as 0)
//     input-start        V = (word - 2048) * 0.25,  A = (word - 2048) * 0.01
//
// dat2.dat, 63 numbers: 7 rows of 9 in row order (output test). Rows 0..5 are gains measured at
// 20, 30, 40, 50, 60 and 70 kHz; the analyzer interpolates linearly in the oscillation frequency
// between adjacent rows (and extrapolates beyond 20 or 70 kHz). Row 6 holds zero offsets in
// counts, subtracted before the gain (the offsets of the sample channels are truncated to whole
// counts; the power word's offset always pulls the power toward zero, so it is added when the
// word is at or below 2048).
//   column  rows 0..5 (gain)                               row 6 (offset of)
//   0       lamp-voltage rms word, V/count                 lamp-voltage rms word
//   1       lamp-voltage samples (ch 0, 1), V/count        lead current 1 rms word
//   2       lead current 1 rms word, A/count               lamp-current rms word
//   3       lead current 1 samples (ch 2, 3), A/count      lead current 2 rms word
//   4       lamp-current rms word, A/count                 samples of ch 0, 1
//   5       lamp-current samples (ch 4, 5), A/count        samples of ch 2, 3
//   6       lead current 2 rms word, A/count               samples of ch 4, 5
//   7       lead current 2 samples (ch 6, 7), A/count      samples of ch 6, 7
//   8       output power word, W/count                     output power word
//   Shipped: every gain row "0.2 0.2 0.001 0.001 0.001 0.001 0.001 0.001 0.1", offsets all 0, so
//   the gains do not depend on frequency:
//     lamp voltage   rms word and samples  V = (word - 2048) * 0.2   (100 V rms = word 2548)
//     lead and lamp currents, rms words and samples  A = (word - 2048) * 0.001 (0.3 A = 2348)
//     output power   W = (word - 2048) * 0.1                         (30 W = word 2348)
//     frequency      kHz = word * 0.01 (no calibration; 45 kHz = 4500)
//   Samples below 2048 read as 0.
//
// dat3.dat, 8 numbers (start test): gains of the four start channels in frame order (lamp
// voltage V/count, lead current 1, lamp current, lead current 2 A/count), then their four zero
// offsets in counts (truncated to whole counts).
//   Shipped: 0.5 0.001 0.001 0.001 0 0 0 0
//     lamp voltage V = (word - 2048) * 0.5, currents A = (word - 2048) * 0.001; below 2048 reads
//     as 0, and a channel whose largest sample is under 12 counts reads as all 0.
//
// Input frame period count: Freq = 750000 / word (15000 = 50 Hz); no calibration.

// Reads up to `count` numbers from the file `fileName` in g_appDir into `values`. Every value
// not read (missing file, short file, text that is not a number) is 0; a file that cannot be
// opened shows the "can't be found" box. Returns how many numbers were read, or
// kCalibrationFileMissing when the file could not be opened.
constexpr int kCalibrationFileMissing = -1;
int ReadCalibrationFile(const char *fileName, float *values, int count);

// Reads the three files ahead of the first test, without a box for one that is missing (the test
// shows it): the first test then finds their numbers read, as later ones do.
void PreloadCalibrationFiles();

// The number of values each file holds.
constexpr int kDat1Count = 8;
constexpr int kDat2Rows = 7;
constexpr int kDat2Columns = 9;
constexpr int kDat3Count = 8;
