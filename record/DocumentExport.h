#pragma once
#include "record/CVelkDoc.h"
#include "record/RecordExport.h"

#include <QString>

// Where Export Data asks for the file; the Qt implementation is QtExportDialogs in
// record/ui/DocumentUi.h.
class ExportDialogs {
public:
    virtual ~ExportDialogs() = default;
    // The file to write and its format, proposing `proposed` (a name ending in ".json"); empty
    // when the operator cancelled.
    virtual QString askExportPath(const QString &proposed, ExportFormat *format) = 0;
};

// The name Export Data proposes: the document's file with ".json" (or another suffix) for
// ".vlk", or the untitled word with it.
QString ProposedExportPath(const CVelkDoc &doc, const char *suffix = ".json");

// Writes the records in the format to the file at `path`, replacing it only once the whole text
// is on the disk; false with the system's reason otherwise.
bool WriteExportFile(const QString &path, ExportFormat format, const ProductRecord &product,
                     const TestRecord &record, QString *reason);

// File > Export Data: asks where, writes the open document's records there and reports a
// failure. The document itself does not change: not its file, not its modified flag, not the
// input-start results it holds. True when the file was written.
bool ExportDocumentData(CVelkDoc &doc, ExportDialogs &dialogs);
