#pragma once

#include <QtQml/qqmlregistration.h>

#include "map/MapViewport.h"
#include "viewmodels/ObservableObject.h"

#include <QDateTime>
#include <QString>
#include <utility>

// One player on the live map, keyed by the bridge's player ID. The canvas
// position is the projected floor position moved by -5 on both axes; the
// label position is the top-left corner of the player's marker group.
// A player whose reported position is not a finite number has no place on
// the map: it keeps its last canvas position, and the map lists it apart.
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
    Q_PROPERTY(bool HasPosition READ HasPosition NOTIFY HasPositionChanged)
    // The pointer at the map's edge: where it stands in the map area and
    // which way it points (degrees, clockwise from +x).
    Q_PROPERTY(double EdgeX READ EdgeX NOTIFY EdgeChanged)
    Q_PROPERTY(double EdgeY READ EdgeY NOTIFY EdgeChanged)
    Q_PROPERTY(double EdgeAngle READ EdgeAngle NOTIFY EdgeChanged)
public:
    // The marker group is 116 wide; its dot sits 47 below its top.
    static constexpr double kLabelOffsetX = 58;
    static constexpr double kLabelOffsetY = 56;

    // What changed since the map last told the view, one bit per group of
    // the list's roles.
    enum Change : unsigned
    {
        NoChange = 0,
        PositionChange = 1U << 0,
        CoordinateTextChange = 1U << 1,
        NameChange = 1U << 2,
        // The marker is shown or hidden, or its label is.
        PresenceChange = 1U << 3,
        EdgeChange = 1U << 4,
        // The pointer at the edge is drawn or taken away.
        PointerPresenceChange = 1U << 5,
    };

    explicit PlayerDotViewModel(QDateTime created, QObject* parent = nullptr);

    QString PlayerId() const { return m_playerId; }
    void SetPlayerId(const QString& value)
    {
        SET_PROPERTY(m_playerId, value, &PlayerDotViewModel::PlayerIdChanged);
    }
    QString PlayerName() const { return m_playerName; }
    void SetPlayerName(const QString& value)
    {
        if (SET_PROPERTY(m_playerName, value, &PlayerDotViewModel::PlayerNameChanged)) {
            m_changes |= NameChange;
        }
    }
    double CanvasX() const { return m_canvasX; }
    void SetCanvasX(double value)
    {
        if (SET_PROPERTY(m_canvasX, value, &PlayerDotViewModel::CanvasXChanged,
                         &PlayerDotViewModel::LabelCanvasXChanged)) {
            m_changes |= PositionChange;
        }
    }
    double CanvasY() const { return m_canvasY; }
    void SetCanvasY(double value)
    {
        if (SET_PROPERTY(m_canvasY, value, &PlayerDotViewModel::CanvasYChanged,
                         &PlayerDotViewModel::LabelCanvasYChanged)) {
            m_changes |= PositionChange;
        }
    }
    float WorldX() const { return m_worldX; }
    float WorldZ() const { return m_worldZ; }
    void SetWorldX(float value) { SetWorld(value, m_worldZ); }
    void SetWorldZ(float value) { SetWorld(m_worldX, value); }
    // Both world values at once; the coordinate text follows.
    void SetWorld(float x, float z);
    QDateTime LastUpdate() const { return m_lastUpdate; }
    void SetLastUpdate(const QDateTime& value) { m_lastUpdate = value; }

    double LabelCanvasX() const { return m_canvasX - kLabelOffsetX; }
    double LabelCanvasY() const { return m_canvasY - kLabelOffsetY; }
    // "X 1.5  Z -2.0m": one decimal each, two spaces before Z. Made when
    // read: only the labels on screen read it, while every player moves.
    QString CoordinateText() const;
    // Both world values are finite numbers.
    bool HasPosition() const { return m_hasPosition; }
    // Where the map's edge points at the dot while it lies outside the
    // visible area; Inside otherwise, and for a dot without a position.
    EdgePointer Edge() const { return m_edge; }
    double EdgeX() const { return m_edge.At.x(); }
    double EdgeY() const { return m_edge.At.y(); }
    double EdgeAngle() const { return m_edge.AngleDegrees; }
    void SetEdge(const EdgePointer& value);
    bool IsOnScreen() const { return m_hasPosition && m_edge.Inside; }
    // The marker shows its name and coordinates: they cover no label of a
    // player shown before it (the dot is always shown).
    bool LabelShown() const { return m_labelShown; }
    void SetLabelShown(bool value) { SetFlag(m_labelShown, value, PresenceChange); }
    // The pointer at the edge is drawn: the dot is off screen and its
    // pointer covers none drawn before it.
    bool PointerShown() const { return m_pointerShown; }
    void SetPointerShown(bool value) { SetFlag(m_pointerShown, value, PointerPresenceChange); }

    // The changes since the last call, cleared.
    unsigned TakeChanges() { return std::exchange(m_changes, NoChange); }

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
    void HasPositionChanged();
    void EdgeChanged();

private:
    void SetFlag(bool& flag, bool value, Change change)
    {
        if (flag != value) {
            flag = value;
            m_changes |= change;
        }
    }

    QString m_playerId = QStringLiteral("");
    QString m_playerName = QStringLiteral("");
    double m_canvasX = 0;
    double m_canvasY = 0;
    float m_worldX = 0;
    float m_worldZ = 0;
    // The tenths the coordinate text shows; a move within them changes no text.
    double m_shownX = 0;
    double m_shownZ = 0;
    bool m_hasPosition = true;
    EdgePointer m_edge;
    bool m_labelShown = true;
    bool m_pointerShown = false;
    QDateTime m_lastUpdate;
    unsigned m_changes = NoChange;
};
