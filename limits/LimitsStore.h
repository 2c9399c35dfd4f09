#pragma once
#include "limits/LimitProfile.h"
#include "limits/LimitsFile.h"

#include <QString>
#include <cstdint>

// The limits file as the program uses it: read when first asked for and again whenever it has
// changed on disk, so an edit by hand counts from the next test on, as the calibration files do.
class LimitsStore {
public:
    explicit LimitsStore(const QString &path);

    const QString &path() const { return filePath; }

    // Reads the file again when it is not the one read last (another file, size or time).
    void refresh();
    // The profiles of the last read: the built-in default unless the file was read.
    const LimitProfiles &profiles() const { return current; }
    LimitsFileState state() const { return fileState; }
    // Why the file could not be used, in the running language; empty unless it is Damaged.
    const QString &problem() const { return fileProblem; }
    // The hex SHA-256 of the file as last read; empty when there was none.
    const QString &sha256() const { return fileSha256; }
    // The same in English, for the files that keep it.
    const QString &problemInEnglish() const { return fileProblemInEnglish; }

    // After refresh: a damaged file is reported in a box, once until the file changes again; no
    // test is judged until it is mended.
    void reportProblemOnce();
    // The whole message of that box.
    QString problemMessage() const;

    // Replaces the file safely with these profiles (the folder is made when missing). A damaged
    // file is kept beside it as PATH.damaged first, so nothing typed by hand is lost. On failure
    // returns false with the reason, and the file and the profiles in use stay as they were.
    bool save(const LimitProfiles &profiles, QString *reason);

private:
    struct Stamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, seconds = 0, nanoseconds = 0;
        bool operator==(const Stamp &) const = default;
    };
    Stamp stampNow() const;

    QString filePath;
    bool readOnce = false;
    Stamp stamp;
    LimitProfiles current;
    LimitsFileState fileState = LimitsFileState::Missing;
    QString fileProblem;
    QString fileSha256;
    QString fileProblemInEnglish;
    bool problemReported = false;
};

// The store the program uses: the user's file beside the settings file unless another store was
// installed (tests install their own).
LimitsStore &limitsStore();
void setLimitsStore(LimitsStore *store);
