// The dialog that maps "COM1" and "COM2" to serial devices.
#include "link/ui/PortDevicesDialog.h"
#include "link/ui/QtLinkUi.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "tests/support/MemorySettingsStore.h"

#include <QComboBox>
#include <QProgressBar>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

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
        dialog.deviceBox(2)->setCurrentText(QStringLiteral("  "));
        dialog.store();
    }
    EXPECT_EQ(portDevicePath(QStringLiteral("COM1")), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(portDevicePath(QStringLiteral("COM2")), QStringLiteral("/dev/ttyS1"))
        << "blank means the default";
    setSettingsStore(nullptr);
}

TEST(LinkPortDialog, InstalledUiIsTheLinksUntilTheViewGoes)
{
    auto *view = new QWidget;
    QStatusBar bar;
    QProgressBar progress;
    QtLinkUi *ui = InstallLinkUi(view, &bar, &progress);
    EXPECT_EQ(&linkUi(), static_cast<LinkUi *>(ui));
    delete view;
    EXPECT_NE(dynamic_cast<NullLinkUi *>(&linkUi()), nullptr);
}

} // namespace
