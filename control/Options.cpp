#include "control/Options.h"

#include "analysis/ThdMethod.h"
#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "platform/Language.h"
#include "platform/SettingsStore.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"

void RecomputeThd(TestRecord &record, bool iec)
{
    record.Vthd = RecordThd(record.inputVoltageHarmonics, iec);
    record.Athd = RecordThd(record.inputCurrentHarmonics, iec);
}

void OnToggleOption(int &option, const OptionsHost &host)
{
    option = option == 0 ? 1 : 0;
    host.invalidate();
}

void OnIecMethod(const OptionsHost &host)
{
    thdMethod = QStringLiteral("IEC");
    RecomputeThd(host.record(), true);
    host.setStatusText(tx("Using ICE method to test total harmonious.", "IEC方法测试总谐波。"));
    host.invalidate();
}

void OnCsaMethod(const OptionsHost &host)
{
    thdMethod = QStringLiteral("CSA");
    RecomputeThd(host.record(), false);
    host.setStatusText(tx("Using CSA method to test total harmonious.", "CSA方法测试总谐波。"));
    host.invalidate();
}

void DefineOptionCommands(CommandTable &table, int &wideBand, int &showMAW, const OptionsHost &host)
{
    table.define(
        Cmd::WideBand, [&wideBand, host] { OnToggleOption(wideBand, host); }, {},
        [&wideBand] { return wideBand != 0; });
    table.define(
        Cmd::ShowMAW, [&showMAW, host] { OnToggleOption(showMAW, host); }, {},
        [&showMAW] { return showMAW != 0; });
    table.define(
        Cmd::ThdIec, [host] { OnIecMethod(host); }, {}, [] { return thdMethod == QLatin1String("IEC"); });
    table.define(
        Cmd::ThdCsa, [host] { OnCsaMethod(host); }, {}, [] { return thdMethod == QLatin1String("CSA"); });
}

void ReadSaveSettings(int &showMAW, int &wideBand)
{
    thdMethod = settings().readText("Save", "CalHarm", QStringLiteral("IEC"));
    showMAW = settings().readInt("Save", "ShowMAW", 0);
    wideBand = 0;
}

void WriteSaveSettings(int showMAW)
{
    settings().writeText("save", "CalHarm", thdMethod);
    settings().writeInt("save", "ShowMAW", showMAW);
}

void ReadIniSettings(QString &commPort, ProductRecord &product)
{
    commPort = settings().readText("INI", "Communication Port", QStringLiteral("COM1"));
    ReadProductSettings(product);
}

void WriteIniSettings(const QString &commPort, const ProductRecord &product)
{
    settings().writeText("INI", "Communication Port", commPort);
    WriteProductSettings(product);
}
