#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/ObservableObject.h"

#include <QDateTime>
#include <QString>

// One player on the live map, keyed by the bridge's player ID. The canvas
// position is the projected floor position moved by -5 on both axes; the
// label position is the top-left corner of the player's marker group.
class PlayerDotViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QString PlayerId READ PlayerId WRITE SetPlayerId NOTIFY PlayerIdChanged)
    Q_PROPERTY(QString PlayerName READ PlayerName WRITE SetPlayerName NOTIFY PlayerNameChanged)
    Q_PROPERTY(double CanvasX READ CanvasX WRITE SetCanvasX NOTIFY CanvasXChanged)
    Q_PROPERTY(double CanvasY READ CanvasY WRITE SetCanvasY NOTIFY CanvasYChanged)
    Q_PROPERTY(float WorldX READ WorldX WRITE SetWorldX NOTIFY WorldXChanged)
    Q_PROPERTY(float WorldZ READ WorldZ WRITE SetWorldZ NOTIFY WorldZChanged)
    Q_PROPERTY(double LabelCanvasX READ LabelCanvasX NOTIFY LabelCanvasXChanged)
    Q_PROPERTY(double LabelCanvasY READ LabelCanvasY NOTIFY LabelCanvasYChanged)
    Q_PROPERTY(QString CoordinateText READ CoordinateText NOTIFY CoordinateTextChanged)
public:
    // The marker group is 116 wide; its dot sits 47 below its top.
    static constexpr double kLabelOffsetX = 58;
    static constexpr double kLabelOffsetY = 56;

    explicit PlayerDotViewModel(QDateTime created, QObject* parent = nullptr);

    QString PlayerId() const { return m_playerId; }
    void SetPlayerId(const QString& value)
    {
        SET_PROPERTY(m_playerId, value, &PlayerDotViewModel::PlayerIdChanged);
    }
    QString PlayerName() const { return m_playerName; }
    void SetPlayerName(const QString& value)
    {
        SET_PROPERTY(m_playerName, value, &PlayerDotViewModel::PlayerNameChanged);
    }
    double CanvasX() const { return m_canvasX; }
    void SetCanvasX(double value)
    {
        SET_PROPERTY(m_canvasX, value, &PlayerDotViewModel::CanvasXChanged,
                     &PlayerDotViewModel::LabelCanvasXChanged);
    }
    double CanvasY() const { return m_canvasY; }
    void SetCanvasY(double value)
    {
        SET_PROPERTY(m_canvasY, value, &PlayerDotViewModel::CanvasYChanged,
                     &PlayerDotViewModel::LabelCanvasYChanged);
    }
    float WorldX() const { return m_worldX; }
    void SetWorldX(float value) { SET_PROPERTY(m_worldX, value, &PlayerDotViewModel::WorldXChanged); }
    float WorldZ() const { return m_worldZ; }
    void SetWorldZ(float value) { SET_PROPERTY(m_worldZ, value, &PlayerDotViewModel::WorldZChanged); }
    QDateTime LastUpdate() const { return m_lastUpdate; }
    void SetLastUpdate(const QDateTime& value) { m_lastUpdate = value; }

    double LabelCanvasX() const { return m_canvasX - kLabelOffsetX; }
    double LabelCanvasY() const { return m_canvasY - kLabelOffsetY; }
    // "X 1.5  Z -2.0m": one decimal each, two spaces before Z.
    QString CoordinateText() const;
    // The coordinate text is derived from both world values; the live map
    // announces it once per update instead of once per axis.
    void NotifyCoordinateText() { Q_EMIT CoordinateTextChanged(); }

Q_SIGNALS:
    void PlayerIdChanged();
    void PlayerNameChanged();
    void CanvasXChanged();
    void CanvasYChanged();
    void WorldXChanged();
    void WorldZChanged();
    void LabelCanvasXChanged();
    void LabelCanvasYChanged();
    void CoordinateTextChanged();

private:
    QString m_playerId = QStringLiteral("");
    QString m_playerName = QStringLiteral("");
    double m_canvasX = 0;
    double m_canvasY = 0;
    float m_worldX = 0;
    float m_worldZ = 0;
    QDateTime m_lastUpdate;
};
