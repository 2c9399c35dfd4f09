#pragma once

class InputAnalyzer;
class OutputAnalyzer;
class StartAnalyzer;
class CInStartchar;
struct TestRecord;

// Copy one analyzer's read-outs into its section of the record, field by field in the order the
// test commands use. None of them touches sectionFlags.

// Reading Vrms, Arms and Power advances their run-wide smoothing, hence the non-const analyzer.
void StoreInputResults(InputAnalyzer &analyzer, TestRecord &record);
// Its two halves, for a caller that smooths the readings of many analyzers in the order of their
// frames and copies each one out later, elsewhere: the smoothing of Vrms, Arms and Power, then
// the copy with the readings as smoothed.
void SmoothInputReadings(InputAnalyzer &analyzer);
void StoreSmoothedInputResults(const InputAnalyzer &analyzer, TestRecord &record);
void StoreOutputResults(const OutputAnalyzer &analyzer, TestRecord &record);
// Peak times in seconds; cursorIndex becomes the lamp-current peak's sample index.
void StoreStartResults(const StartAnalyzer &analyzer, TestRecord &record, int &cursorIndex);
// Peak times in ms; cursorIndex becomes the current peak's sample index (can exceed 499).
void StoreInputStartResults(const CInStartchar &analyzer, TestRecord &record, int &cursorIndex);
