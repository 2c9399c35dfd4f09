#pragma once
#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "record/DocumentController.h"

// The document's commands: New, Open, Save, Save As, the product record (only once a test section
// is present) and number plus one (always).
inline void DefineDocumentCommands(CommandTable &table, DocumentController &controller)
{
    table.define(Cmd::FileNew, [&controller] { controller.fileNew(); });
    table.define(Cmd::FileOpen, [&controller] { controller.fileOpen(); });
    table.define(Cmd::FileSave, [&controller] { controller.fileSave(); });
    table.define(Cmd::FileSaveAs, [&controller] { controller.fileSaveAs(); });
    table.define(
        Cmd::ProductRecord, [&controller] { controller.editProductRecord(); },
        [&controller] { return controller.canEditProductRecord(); });
    table.define(Cmd::NumberPlusOne, [&controller] { controller.numberPlusOne(); });
}
