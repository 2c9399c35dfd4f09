#pragma once

class CommandTable;
class CVelkView;

// The command of the input-start page, which has no menu item in the Chinese menu.
inline constexpr int kViewInputStartCommand = 32812;

// The six page commands: each switches to its page and redraws it, enabled while the sections
// that page shows are present. None is ever checked.
void DefinePageCommands(CommandTable &table, CVelkView &view);
