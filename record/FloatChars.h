#pragma once

// The room WriteFloatChars needs at `first`: it writes this many bytes, of which the text is the
// first 15 at most ("-1.17549435e-38").
inline constexpr int kFloatCharsRoom = 16;

// Writes `value` at `first` exactly as std::to_chars writes it, and returns the end: the
// shortest decimal text that reads back as the same float, in fixed notation unless scientific
// is shorter, "inf", "-inf", "nan" and "-nan" for the values that are no number. It needs fewer
// steps than the standard library's, which set the pace of every export of waveforms; every one
// of the 2^32 bit patterns gives the standard library's bytes.
char *WriteFloatChars(char *first, float value);
