#pragma once

class CommandTable;
class CVelkView;

// The command of every page of the page table: each switches to its page and redraws it,
// enabled while the sections that page shows are present. None is ever checked.
void DefinePageCommands(CommandTable &table, CVelkView &view);
