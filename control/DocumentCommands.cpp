/*
 * Connects the document's command ids to a controller: each table entry forwards to one controller
 * method and keeps no state of its own.
 */
#include "control/DocumentCommands.h"

#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "record/DocumentController.h"

void DefineDocumentCommands(CommandTable &table, DocumentController &controller)
{
    // The handlers hold the controller by reference, so it must outlive every use of the table.
    table.define(Cmd::FileNew, [&controller] { controller.fileNew(); });
    table.define(Cmd::FileOpen, [&controller] { controller.fileOpen(); });
    table.define(Cmd::FileSave, [&controller] { controller.fileSave(); });
    table.define(Cmd::FileSaveAs, [&controller] { controller.fileSaveAs(); });
    table.define(
        Cmd::ProductRecord, [&controller] { controller.editProductRecord(); },
        [&controller] { return controller.canEditProductRecord(); });
    table.define(Cmd::NumberPlusOne, [&controller] { controller.numberPlusOne(); });
}
