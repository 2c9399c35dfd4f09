#pragma once
#include <QString>

// `orvalt --set-engineer-password`: reads the password from standard input and keeps only its
// hash. Returns the exit status: 0, or 1 with the reason on standard error.
int RunSetEngineerPassword();

// `orvalt --audit --json FILE|-`: the audit trail of the configured results history as JSON, to
// FILE or standard output. Returns the exit status: 0, or 1 with the reason on standard error.
int RunAuditExport(const QString &jsonPath);
