/*
 * Fills the command table for the view: tests, pages, options and the choice between two serial
 * ports. The handlers hold the view by reference, so it must live as long as they can be called.
 */
#include "pages/ViewCommands.h"

#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "control/Options.h"
#include "control/TestCommands.h"
#include "link/Link.h"
#include "pages/CVelkView.h"
#include "pages/PageCommands.h"

void DefineViewCommands(CommandTable &table, CVelkView &view,
                        std::function<void(const QString &)> setStatusText)
{
    DefineTestCommands(table, view.testHost(), view.continuous);
    DefinePageCommands(table, view);

    OptionsHost options;
    options.record = [&view]() -> TestRecord & { return view.testRecord(); };
    options.setStatusText = std::move(setStatusText);
    options.invalidate = [&view] { view.InvalidateView(); };
    DefineOptionCommands(table, view.wideBand, view.showMAW, options);

    // The port number is captured by value because the loop variable is gone when the command
    // runs. Both commands work on the same view.commPort, from which their checked state is also
    // computed.
    for (int which : {1, 2}) {
        table.define(
            which == 1 ? Cmd::PortCom1 : Cmd::PortCom2,
            [&view, which] { SelectCommPort(view.commPort, which); }, {},
            [&view, which] { return CommPortChecked(view.commPort, which); });
    }
}
