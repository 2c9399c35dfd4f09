#pragma once
#include <QString>

// `orvalt --set-engineer-password`: reads the password from standard input and keeps only its
// hash. Returns the exit status: 0, or 1 with the reason on standard error.
int RunSetEngineerPassword();

// `orvalt --audit --json FILE|-`: the audit trail of the configured results history as JSON, to
// FILE or standard output. Returns the exit status: 0, or 1 with the reason on standard error.
int RunAuditExport(const QString &jsonPath);

// `orvalt --make-golden DOCUMENT.vlk`: the document's test becomes the golden reference of its
// product type; the engineer password is read from standard input when one is set. Returns the
// exit status: 0, or 1 with the reason on standard error.
int RunMakeGolden(const QString &documentPath);
