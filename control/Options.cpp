/*
 * Changes the display options and the THD method, and carries them, with the port and the product
 * record, between the view's state and the settings store. A command alters the state and asks the
 * host to redraw, while its check mark reads the same variable back, so no second copy has to be
 * kept in step. The method is the exception to the view's state: it sits in the process-wide
 * thdMethod.
 */
#include "control/Options.h"

#include "analysis/ThdMethod.h"
#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "control/ViewState.h"
#include "platform/Language.h"
#include "platform/SettingsStore.h"

void RecomputeThd(TestRecord &record, bool iec)
{
    record.Vthd = RecordThd(record.inputVoltageHarmonics, iec);
    record.Athd = RecordThd(record.inputCurrentHarmonics, iec);
}

void OnToggleOption(int &option, const OptionsHost &host)
{
    // Any nonzero value, such as a 2 read from the settings, goes to 0.
    option = option == 0 ? 1 : 0;
    host.invalidate();
}

// The name and the flag must agree: the name drives the check mark and the stored setting, the
// flag the recomputed figures.
void OnIecMethod(ViewState &state, const OptionsHost &host)
{
    thdMethod = QStringLiteral("IEC");
    RecomputeThd(state.record, true);
    host.setStatusText(tx("Using ICE method to test total harmonious.", "IEC方法测试总谐波。"));
    host.invalidate();
}

void OnCsaMethod(ViewState &state, const OptionsHost &host)
{
    thdMethod = QStringLiteral("CSA");
    RecomputeThd(state.record, false);
    host.setStatusText(tx("Using CSA method to test total harmonious.", "CSA方法测试总谐波。"));
    host.invalidate();
}

// The commands hold the state by reference, so it must outlive the table; the host is copied into
// each of them.
void DefineOptionCommands(CommandTable &table, ViewState &state, const OptionsHost &host)
{
    table.define(
        Cmd::WideBand, [&state, host] { OnToggleOption(state.wideBand, host); }, {},
        [&state] { return state.wideBand != 0; });
    table.define(
        Cmd::ShowMAW, [&state, host] { OnToggleOption(state.showMAW, host); }, {},
        [&state] { return state.showMAW != 0; });
    table.define(
        Cmd::ThdIec, [&state, host] { OnIecMethod(state, host); }, {},
        [] { return thdMethod == QLatin1String("IEC"); });
    table.define(
        Cmd::ThdCsa, [&state, host] { OnCsaMethod(state, host); }, {},
        [] { return thdMethod == QLatin1String("CSA"); });
}

void ReadSaveSettings(ViewState &state)
{
    thdMethod = settings().readText("Save", "CalHarm", QStringLiteral("IEC"));
    state.showMAW = settings().readInt("Save", "ShowMAW", 0);
    state.wideBand = 0;
}

void WriteSaveSettings(const ViewState &state)
{
    settings().writeText("save", "CalHarm", thdMethod);
    settings().writeInt("save", "ShowMAW", state.showMAW);
}

void ReadIniSettings(ViewState &state)
{
    state.commPort = settings().readText("INI", "Communication Port", QStringLiteral("COM1"));
    ReadProductSettings(state.product);
}

void WriteIniSettings(const ViewState &state)
{
    settings().writeText("INI", "Communication Port", state.commPort);
    WriteProductSettings(state.product);
}

StoredSettings StoredSettingsOf(const ViewState &state)
{
    const ProductRecord &p = state.product;
    return StoredSettings{thdMethod, state.showMAW, state.commPort, p.manufacturer, p.type,
                          p.number,  p.inspector,   p.temperature,  p.humidity};
}

// Turning showMAW from 0 to 1 passes the first group test only, syncs and returns true; a second
// call with the same state returns false.
bool WriteChangedSettings(const ViewState &state, StoredSettings &written)
{
    const StoredSettings now = StoredSettingsOf(state);
    if (now == written)
        return false;
    if (now.thdMethod != written.thdMethod || now.showMAW != written.showMAW)
        WriteSaveSettings(state);
    // A field added to StoredSettings needs a place in one of these two tests, or its change would
    // be taken into `written` without its group being written.
    if (now.commPort != written.commPort || now.manufacturer != written.manufacturer ||
        now.type != written.type || now.number != written.number || now.inspector != written.inspector ||
        now.temperature != written.temperature || now.humidity != written.humidity)
        WriteIniSettings(state);
    settings().sync();
    written = now;
    return true;
}
