#pragma once
#include "history/HistoryRow.h"

#include <QString>

class ResultsHistory;
class SettingsStore;

// The login name of the user running the program, as the audit trail names who made a change.
QString AuditUserName();
// Who changed a file while the program did not look.
inline constexpr const char *kOutsideTheProgram = "outside the program";

// An entry made now by the running user; uid, time and station are the history's to add.
AuditEvent MakeAuditEvent(const QString &role, const QString &what, const QString &oldSha256,
                          const QString &newSha256, const QString &description);
// The hex SHA-256 of a setting's text, as the trail keeps settings' old and new values.
QString SettingSha256(const QString &value);

// Compares the calibration files in `folder` with the checksum last seen (settings section
// "Trust", key calibrationSha256): a difference is a change by "outside the program", recorded in
// the trail. The checksum seen becomes the last seen. Returns whether they had changed.
bool AuditCalibrationFiles(ResultsHistory &history, SettingsStore &store, const QString &folder);
