// The dialog that maps "COM1" and "COM2" to serial devices.
#include "link/ui/PortDevicesDialog.h"
#include "link/ui/QtLinkUi.h"
#include "platform/Language.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "tests/support/MemorySettingsStore.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

// COM2 is stored before the dialog is built, because the boxes are read straight after
// construction. COM1 has no entry, so its box must show the default /dev/ttyS0.
TEST(LinkPortDialog, ShowsTheMappingAndStoresTheChoice)
{
    MemorySettingsStore store;
    setSettingsStore(&store);
    clearPortOverrides();
    store.writeText(QStringLiteral("Ports"), QStringLiteral("COM2"), QStringLiteral("/dev/ttyUSB3"));
    {
        PortDevicesDialog dialog;
        EXPECT_EQ(dialog.deviceBox(1)->currentText(), QStringLiteral("/dev/ttyS0"));
        EXPECT_EQ(dialog.deviceBox(2)->currentText(), QStringLiteral("/dev/ttyUSB3"));
        EXPECT_TRUE(dialog.deviceBox(1)->isEditable());
        dialog.deviceBox(1)->setCurrentText(QStringLiteral("/dev/ttyACM0"));
        // Two spaces instead of an empty text check that white space alone counts as blank. After
        // store(), COM2 must resolve to its default /dev/ttyS1 and no longer to the stored
        // /dev/ttyUSB3.
        dialog.deviceBox(2)->setCurrentText(QStringLiteral("  "));
        dialog.store();
    }
    EXPECT_EQ(portDevicePath(QStringLiteral("COM1")), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(portDevicePath(QStringLiteral("COM2")), QStringLiteral("/dev/ttyS1"))
        << "blank means the default";
    // The store is a local of this test and was handed over as a pointer, so the global must let
    // go of it before it is destroyed.
    setSettingsStore(nullptr);
}

TEST(LinkPortDialog, ShowsTheDeviceInUseAndAChoiceAppliesAtOnce)
{
    g_english = 1;
    const struct {
        const char *name;
        PortSource source;
        const char *label;
    } cases[] = {
        {"command line", PortSource::CommandLine, "Given on the command line (--com1) for this run."},
        {"simulator", PortSource::Simulator, "The simulated mainframe (--simulate)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemorySettingsStore store;
        setSettingsStore(&store);
        clearPortOverrides();
        // The stored device and the one-run override differ on purpose, so the checks below can
        // tell which of the two a call returned.
        store.writeText(QStringLiteral("Ports"), QStringLiteral("COM1"), QStringLiteral("/dev/ttyS4"));
        setPortOverride(QStringLiteral("COM1"), QStringLiteral("/dev/pts/77"), c.source);
        {
            // Left as shown, the one-run device stays and is not stored: a pseudo-terminal of
            // this run means nothing at the next start.
            PortDevicesDialog dialog;
            EXPECT_EQ(dialog.deviceBox(1)->currentText(), QStringLiteral("/dev/pts/77"));
            EXPECT_FALSE(dialog.sourceLabel(1)->isHidden());
            EXPECT_EQ(dialog.sourceLabel(1)->text(), QString::fromUtf8(c.label));
            EXPECT_TRUE(dialog.sourceLabel(2)->isHidden()) << "COM2 is the stored mapping";
            EXPECT_GE(dialog.deviceBox(2)->findText(QStringLiteral("/dev/pts/77")), 0)
                << "the device in use is offered to the other port too";
            // Changing COM2 alone shows that store() treats the ports separately: COM1 keeps its
            // override in use and /dev/ttyS4 in the settings.
            dialog.deviceBox(2)->setCurrentText(QStringLiteral("/dev/ttyUSB1"));
            dialog.store();
        }
        EXPECT_EQ(portDevicePath(QStringLiteral("COM1")), QStringLiteral("/dev/pts/77"));
        EXPECT_EQ(store.readText(QStringLiteral("Ports"), QStringLiteral("COM1"), QString()),
                  QStringLiteral("/dev/ttyS4"));
        EXPECT_EQ(portDevicePath(QStringLiteral("COM2")), QStringLiteral("/dev/ttyUSB1"));
        {
            PortDevicesDialog dialog;
            // A device other than the one shown is a real choice. It replaces the override at
            // once, goes into the settings, and turns the port's source into Settings.
            dialog.deviceBox(1)->setCurrentText(QStringLiteral("/dev/ttyACM0"));
            dialog.store();
        }
        EXPECT_EQ(portDevicePath(QStringLiteral("COM1")), QStringLiteral("/dev/ttyACM0")) << "in use at once";
        EXPECT_EQ(portDeviceSource(QStringLiteral("COM1")), PortSource::Settings);
        EXPECT_EQ(store.readText(QStringLiteral("Ports"), QStringLiteral("COM1"), QString()),
                  QStringLiteral("/dev/ttyACM0"));
        // A new dialog is needed here, as the earlier ones were built while the override was still
        // in force.
        EXPECT_TRUE(PortDevicesDialog().sourceLabel(1)->isHidden());
        setSettingsStore(nullptr);
    }
    clearPortOverrides();
    g_english = 0;
}

TEST(LinkPortDialog, InstalledUiIsTheLinksUntilTheViewGoes)
{
    auto *view = new QWidget;
    QStatusBar bar;
    QProgressBar progress;
    QtLinkUi *ui = InstallLinkUi(view, &bar, &progress);
    EXPECT_EQ(&linkUi(), static_cast<LinkUi *>(ui));
    // The test deletes the view itself, so the view has no parent. From here on `ui` is not used
    // again; linkUi() must already have fallen back to a NullLinkUi.
    delete view;
    EXPECT_NE(dynamic_cast<NullLinkUi *>(&linkUi()), nullptr);
}

} // namespace
