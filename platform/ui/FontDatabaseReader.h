#pragma once

#include <thread>

// Reads the system's fonts into the toolkit's font database on a thread of its own, from
// construction on, while the caller goes on building its windows; the first text measured or
// drawn then finds them read (or waits only for the rest). Reading them takes some milliseconds,
// which a window would otherwise spend before it can be shown. Needs the application object;
// destruction waits for the reading to end.
class FontDatabaseReader {
public:
    FontDatabaseReader();
    ~FontDatabaseReader();
    FontDatabaseReader(const FontDatabaseReader &) = delete;
    FontDatabaseReader &operator=(const FontDatabaseReader &) = delete;

private:
    std::thread reader;
};
