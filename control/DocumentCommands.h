#pragma once

class CommandTable;
class DocumentController;

// The document's commands: New, Open, Save, Save As, the product record (only once a test section
// is present) and number plus one (always).
void DefineDocumentCommands(CommandTable &table, DocumentController &controller);
