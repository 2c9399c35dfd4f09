/*
 * Fills the command table for one view and ties the repeat timer's tick to continuous testing. The
 * handlers keep references to the view, its state and its test host, so the view must outlive
 * them.
 */
#include "pages/ui/ViewCommands.h"

#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "control/ContinuousTesting.h"
#include "control/Options.h"
#include "control/TestCommands.h"
#include "link/Link.h"
#include "pages/ui/CVelkView.h"
#include "pages/ui/PageCommands.h"

void DefineViewCommands(CommandTable &table, CVelkView &view,
                        std::function<void(const QString &)> setStatusText)
{
    TestHost &host = view.testHost();
    DefineTestCommands(table, host);
    DefineContinuousCommands(table, host);
    view.setTickHandler([&host] { OnContinuousTick(host); });
    DefinePageCommands(table, view);

    OptionsHost options;
    options.setStatusText = std::move(setStatusText);
    options.invalidate = [&view] { view.InvalidateView(); };
    DefineOptionCommands(table, view.state(), options);

    ViewState &state = view.state();
    for (int which : {1, 2}) {
        // The handlers run after the loop has ended, so they copy the port number. The empty third
        // argument sets no enabling condition.
        table.define(
            which == 1 ? Cmd::PortCom1 : Cmd::PortCom2,
            [&state, which] { SelectCommPort(state.commPort, which); }, {},
            [&state, which] { return CommPortChecked(state.commPort, which); });
    }
}
