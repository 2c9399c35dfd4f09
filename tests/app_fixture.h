#pragma once
#include "analysis/InputAnalyzer.h"
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "pages/ui/CVelkView.h"
#include "platform/MessageSink.h"
#include "platform/PortNames.h"
#include "platform/TermiosSerialPort.h"
#include "sim/PtyServer.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace appfixture {

// Simulator options for tests: bytes as fast as the line takes them, the operator's lamp and load
// switching answered after a few milliseconds.
inline SimOptions FastSim(SimFault fault = SimFault::None)
{
    SimOptions options;
    options.paced = false;
    options.fault = fault;
    options.markerDelayMs = 20;
    return options;
}

// The program beside its calibration files, talking to the simulated mainframe over a real
// pseudo-terminal on COM1.
struct SimulatedBench {
    explicit SimulatedBench(const SimOptions &options = FastSim(), int english = 0)
    {
        server = std::make_unique<PtyServer>(options);
        started = server->start();
        setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server->slavePath()));
        // A silent mainframe is waited for a tenth of the real time-outs.
        const double scale = options.fault == SimFault::NoAnswer ? 0.1 : 1.0;
        setSerialPortFactory([scale] { return std::make_unique<TermiosSerialPort>(scale); });
        ResetSmoothing();
        app = std::make_unique<CVelkApp>(testsupport::binDir() + "orvalt");
        ok = app->InitInstance({}, english ? QLocale::German : QLocale::Chinese, &store);
    }
    explicit SimulatedBench(SimFault fault, int english = 0) : SimulatedBench(FastSim(fault), english) {}
    ~SimulatedBench()
    {
        app->ExitInstance(0);
        setSerialPortFactory(nullptr);
        clearPortOverrides();
    }
    CMainFrame &frame() { return *app->mainFrame(); }
    CVelkView &view() { return frame().view(); }
    ViewState &state() { return view().state(); }

    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    std::unique_ptr<PtyServer> server;
    std::unique_ptr<CVelkApp> app;
    bool started = false;
    bool ok = false;
};

} // namespace appfixture
