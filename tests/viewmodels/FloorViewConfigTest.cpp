/*
 * Tests the floor view section that ConfigViewModel holds: loading saved settings into it, its
 * change notifications and port range, saving through the config model with the ApplyRequested
 * signal, the running and stopped display, and QrCodeImage rendering. The section is reached only
 * through config.FloorView(), so loading and saving go through ConfigViewModel and
 * FakeSettingsService, whose saves counter and saveResult show whether a save happened.
 */
#include "support/launch/FakeSettingsService.h"
#include "viewmodels/ConfigViewModel.h"
#include "viewmodels/FloorViewConfigViewModel.h"
#include "viewmodels/QrCodeImage.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

class FloorViewConfigTest : public testing::Test
{
protected:
    FakeSettingsService settings;
    ConfigViewModel config{settings, QStringLiteral("."), {}};
    // A reference into config, declared after it so it binds once config is built.
    FloorViewConfigViewModel& floor = *config.FloorView();
};

TEST_F(FloorViewConfigTest, TheSectionShowsTheSavedSettings)
{
    settings.setting->FloorViewEnabled = true;
    settings.setting->FloorViewPort = 9090;
    // Only LoadSettings copies the saved values into the section; changing settings alone shows
    // nothing.
    config.LoadSettings();
    EXPECT_TRUE(floor.Enabled());
    EXPECT_EQ(floor.Port(), 9090);
    EXPECT_EQ(floor.PortField()->Text(), QStringLiteral("9090"));
}

TEST_F(FloorViewConfigTest, EachPropertyNotifiesOncePerChangeAndPortsStayPorts)
{
    int enabledChanges = 0;
    int portChanges = 0;
    QObject::connect(&floor, &FloorViewConfigViewModel::EnabledChanged, [&] { ++enabledChanges; });
    QObject::connect(&floor, &FloorViewConfigViewModel::PortChanged, [&] { ++portChanges; });
    floor.SetEnabled(true);
    floor.SetEnabled(true);
    EXPECT_EQ(enabledChanges, 1);
    // 0, -1 and 65536 all lie outside 1 to 65535, so each is refused: the port keeps its default
    // 8088 and no PortChanged fires.
    for (const int refused : {0, -1, 65536}) {
        floor.SetPort(refused);
    }
    EXPECT_EQ(floor.Port(), 8088);
    EXPECT_EQ(portChanges, 0);
    // 65535 is the top of the range and is taken once; the repeat is no change and stays silent.
    floor.SetPort(65535);
    floor.SetPort(65535);
    EXPECT_EQ(portChanges, 1);
}

TEST_F(FloorViewConfigTest, SavingWritesTheMembersAndTheFloorViewFollows)
{
    int applies = 0;
    QObject::connect(&floor, &FloorViewConfigViewModel::ApplyRequested, [&] { ++applies; });
    floor.SetEnabled(true);
    // The port goes in as text through the field, not SetPort; Save must pick up the field's
    // value.
    floor.PortField()->Edit(QStringLiteral("9000"));
    config.Save();
    EXPECT_EQ(settings.saves, 1);
    EXPECT_TRUE(settings.setting->FloorViewEnabled);
    EXPECT_EQ(settings.setting->FloorViewPort, 9000);
    // ApplyRequested fires once, after the settings were saved.
    EXPECT_EQ(applies, 1);
}

TEST_F(FloorViewConfigTest, APortThatCannotBeStoredKeepsThePanelFromSaving)
{
    int applies = 0;
    QObject::connect(&floor, &FloorViewConfigViewModel::ApplyRequested, [&] { ++applies; });
    // 70000 is not a port, so the section reports itself unstorable and Save writes nothing and
    // sets SaveError; editing the field to 8089 clears the error without a further save.
    floor.PortField()->Edit(QStringLiteral("70000"));
    EXPECT_FALSE(floor.IsStorable());
    config.Save();
    EXPECT_EQ(settings.saves, 0);
    EXPECT_FALSE(config.SaveError().isEmpty());
    EXPECT_EQ(applies, 0);
    floor.PortField()->Edit(QStringLiteral("8089"));
    EXPECT_TRUE(config.SaveError().isEmpty());
}

TEST_F(FloorViewConfigTest, AFailedSaveLeavesTheFloorViewAsItWas)
{
    int applies = 0;
    QObject::connect(&floor, &FloorViewConfigViewModel::ApplyRequested, [&] { ++applies; });
    // The fake refuses the save: the setting stays false and nothing is applied.
    settings.saveResult.Saved = false;
    floor.SetEnabled(true);
    config.Save();
    EXPECT_FALSE(settings.setting->FloorViewEnabled);
    EXPECT_EQ(applies, 0);
}

TEST_F(FloorViewConfigTest, WhileRunningTheSectionShowsTheLinkAndItsQrCode)
{
    const QString link = QStringLiteral("http://192.168.1.20:8088/?key=0123456789abcdef0123456789abcdef");
    // Arguments are the port, the base address and the full link; the link is shown as is and as a
    // PNG data URL of its QR code.
    floor.ShowRunning(8088, QStringLiteral("http://192.168.1.20:8088/"), link);
    EXPECT_TRUE(floor.IsRunning());
    EXPECT_EQ(floor.PageLink(), link);
    EXPECT_TRUE(floor.QrImage().startsWith(QStringLiteral("data:image/png;base64,")));
    // Stopping clears the link and QR code and keeps the reason as StartError.
    floor.ShowStopped(QStringLiteral("Address already in use"));
    EXPECT_FALSE(floor.IsRunning());
    EXPECT_TRUE(floor.QrImage().isEmpty());
    EXPECT_TRUE(floor.PageLink().isEmpty());
    EXPECT_EQ(floor.StartError(), QStringLiteral("Address already in use"));
}

TEST(QrCodeImageTest, ACodeHasItsQuietZoneAndFinderPatterns)
{
    // Pixels per module; every dimension checked below is a whole number of modules.
    const int module = 6;
    const QImage image = QrCodeImage::Render(
        QStringLiteral("http://192.168.1.20:8088/?key=0123456789abcdef0123456789abcdef"), module);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    EXPECT_EQ(image.width() % module, 0);
    const int modules = image.width() / module;
    // A version of at least 2 for a link of that length, four modules of white around it.
    EXPECT_GE(modules, 25 + 8);
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(Qt::white));
    // The finder pattern at the top left: dark ring, light ring, dark centre.
    const auto at = [&](int x, int y) {
        // Offsets of 4 skip the quiet zone, and the extra pixel samples inside the module rather
        // than on its edge.
        return QColor(image.pixel((4 + x) * module + 1, (4 + y) * module + 1));
    };
    EXPECT_EQ(at(0, 0), QColor(Qt::black));
    EXPECT_EQ(at(1, 1), QColor(Qt::white));
    EXPECT_EQ(at(3, 3), QColor(Qt::black));
    // With four quiet modules on each side the code is modules - 8 wide, so x = modules - 9 is its
    // last column: the top-right corner, part of that finder's dark ring.
    EXPECT_EQ(at(modules - 9, 0), QColor(Qt::black));
    // 5000 characters fit in no QR code, so rendering gives a null image rather than a clipped
    // code.
    EXPECT_TRUE(QrCodeImage::Render(QString(5000, QLatin1Char('a'))).isNull());
}

} // namespace
