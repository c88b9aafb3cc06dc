#pragma once

#include "app/App.h"
#include "models/BridgeStatus.h"
#include "support/EventLoopWait.h"
#include "support/PanelSet.h"
#include "support/TeamSnapshotBuilder.h"
#include "viewmodels/MainViewModel.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The real main window over the real panel view models of a PanelSet,
// shown (offscreen) at a chosen size, as the operator has it: the team
// column follows snapshots, keys arrive as the platform delivers them
// (shortcuts first), and items are found by object name in the visual tree.
class ShownMainWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        main = std::make_unique<MainViewModel>(panels.Panels(), [](int, std::function<void()>) {});
        main->ConnectTeamPanels(panels.teamList, panels.teamDetail, [this] { return latest; });
        engine.setOutputWarningsToStandardError(false);
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const auto& warning : list) {
                warnings.append(warning.toString());
            }
        });
        ASSERT_TRUE(LoadMainWindow(engine, main.get()));
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
        window->show();
        window->requestActivate();
        Settle(30);
    }

    void TearDown() override
    {
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    }

    void Resize(int width, int height)
    {
        window->resize(width, height);
        Settle(30);
    }

    // Bridge teams nobody started here (the demo venue's kind: each card
    // carries the launch-parameter warning, the tallest card there is).
    void FeedTeams(int count)
    {
        auto s = std::make_shared<ContentSnapshot>(Snapshot("DemoQuest", "content-1"));
        for (int t = 1; t <= count; ++t) {
            TeamSnapshot& team = AddTeam(*s, QStringLiteral("team-%1").arg(t),
                                         QStringLiteral("Team %1").arg(t), {}, "content-1");
            team.CurStage = "Lobby";
            team.CurArea = "Gate";
            for (int p = 1; p <= 4; ++p) {
                PlayerSnapshot player;
                player.Id = QStringLiteral("P%1-%2").arg(t).arg(p);
                player.PlayerNick = player.Id;
                team.Players.append(player);
            }
        }
        BridgeStatus connected;
        connected.State = BridgeLinkState::Connected;
        connected.Address = QStringLiteral("127.0.0.1:7799");
        connected.Since = QDateTime::currentDateTime();
        panels.teamList.SetBridgeStatus(connected);
        latest = s;
        main->RefreshTeams(s);
        Settle(30);
    }

    // Headsets 001 to count, each with a serial number and a battery.
    void ConnectHeadsets(int count)
    {
        for (int id = 1; id <= count; ++id) {
            panels.hmd.clients.append({id, QStringLiteral("127.0.0.1:%1").arg(50000 + id)});
            Q_EMIT panels.hmd.OnNewDevice(panels.hmd.clients.constLast());
        }
        for (int id = 1; id <= count; ++id) {
            HmdState state;
            state.equipment_sn = QStringLiteral("QVSIM%1").arg(id, 4, 10, QLatin1Char('0'));
            state.headset_battery = 0.8F;
            Q_EMIT panels.hmd.OnDeviceStatusUpdate(id, state);
        }
        Settle(30);
    }

    // Saves what the window shows when QUVAN_SHOT_DIR names a folder, to look at by eye.
    void Shot(const char* name) const
    {
        if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
            window->grabWindow().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') +
                                      QString::fromLatin1(name));
        }
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
        Settle(20);
    }

    static void Find(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
    {
        if (item->objectName() == name) {
            found.append(item);
        }
        for (auto* child : item->childItems()) {
            Find(child, name, found);
        }
    }
    QList<QQuickItem*> Items(const char* name) const
    {
        QList<QQuickItem*> found;
        Find(window->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    QQuickItem* Item(const char* name) const
    {
        const auto found = Items(name);
        EXPECT_EQ(found.size(), 1) << name;
        return found.value(0);
    }
    bool Visible(const char* name) const
    {
        const auto found = Items(name);
        return found.size() == 1 && found.constFirst()->isVisible();
    }
    static bool Inside(const QQuickItem* item, const QQuickItem* ancestor)
    {
        for (const QQuickItem* at = item; at; at = at->parentItem()) {
            if (at == ancestor) {
                return true;
            }
        }
        return false;
    }
    // Whether the item and every ancestor is visible and it lies wholly inside the window.
    bool OnScreen(QQuickItem* item) const
    {
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return item->isVisible() && rect.top() >= 0 && rect.bottom() <= window->height() + 0.5 &&
               rect.left() >= 0 && rect.right() <= window->width() + 0.5;
    }
    // Whether the item lies wholly inside the area that shows another (a list's viewport).
    static bool Within(const QQuickItem* item, const QQuickItem* area)
    {
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRectF shown = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
        return item->isVisible() && rect.top() >= shown.top() - 0.5 && rect.bottom() <= shown.bottom() + 0.5;
    }

    PanelSet panels;
    std::shared_ptr<const ContentSnapshot> latest;
    std::unique_ptr<MainViewModel> main;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QStringList warnings;
};
