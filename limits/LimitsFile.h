#pragma once
#include "limits/LimitProfile.h"

#include <QByteArray>
#include <QString>

// The limits file: JSON, a file of its own beside the settings file.
//
//     {
//       "version": 1,
//       "default": {"harmonicCheck": true, "limits": {}},
//       "profiles": [
//         {"type": "T8-36W", "harmonicCheck": true,
//          "limits": {"PF": {"min": 0.95}, "Alcf": {"max": 1.7}, "Vlrms": {"min": 95, "max": 110}}}
//       ]
//     }
//
// Every member is optional; a missing "default" is the built-in default profile, a missing
// "harmonicCheck" means the check applies, a limit may have "min", "max" or both (null: none). The
// limits' names are LimitQuantities()' keys, in their units. A name the program does not know is a
// fault, as a misspelt limit would otherwise be dropped without a word.

// ~/.config/Local AppWizard-Generated Applications/Orvalt-limits.json, beside Orvalt.ini.
QString DefaultLimitsFilePath();

// A file larger than this is no limits file; nothing of it is read.
inline constexpr qint64 kLimitsFileMaxBytes = 1 << 20;

// The first fault of a set of profiles, in the running language, or empty: a profile without a
// type, two profiles for the same type, a limit that is not a finite number, a minimum above its
// maximum. The file's reader and the dialog both hold to it.
QString CheckLimitProfiles(const LimitProfiles &profiles);

// Reads the file's bytes. On any fault returns false with the reason in the running language, a
// sentence naming the line and column or the profile and the limit, and leaves *profiles untouched.
bool ParseLimitsFile(const QByteArray &bytes, LimitProfiles *profiles, QString *problem);

// The file's bytes for a set of profiles; ParseLimitsFile reads them back as the same profiles.
QByteArray LimitsFileBytes(const LimitProfiles &profiles);

enum class LimitsFileState {
    Missing, // no file: the built-in default applies
    Read,
    Damaged, // not a plain file, unreadable, too large or not a limits file
};

// Reads the file at path into *profiles (the built-in default unless it is Read). A Damaged file's
// reason is in *problem in the running language and, when asked for, in English for the files.
LimitsFileState ReadLimitsFile(const QString &path, LimitProfiles *profiles, QString *problem,
                               QString *problemInEnglish = nullptr);
