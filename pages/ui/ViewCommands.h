#pragma once
#include <QString>
#include <functional>

class CommandTable;
class CVelkView;

// Every command the view carries out: the test commands and continuous testing (with the
// repeat timer's tick), the page commands, the options and the port choice. `setStatusText`
// writes the status bar's first pane and repaints it.
void DefineViewCommands(CommandTable &table, CVelkView &view,
                        std::function<void(const QString &)> setStatusText);
