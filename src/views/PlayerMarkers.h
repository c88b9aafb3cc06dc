#pragma once

#include <QtQml/qqmlregistration.h>

#include "map/PlayerMarkerLayout.h"
#include "viewmodels/PlayerMapViewModel.h"
#include "views/GlyphAtlas.h"
#include "views/LabelText.h"
#include "views/MarkerSprites.h"
#include "views/TexturedQuads.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>

// Every player of the live map, drawn in three layers whatever their
// number: the coordinate badges, the label glyphs (names and coordinates)
// and the dots with the pointers at the map area's edge for players out of
// view. Each layer is one batch of pictures from one atlas (MarkerSprites,
// GlyphAtlas): on a graphics processor one geometry node of textured quads
// per layer, under Qt Quick's software renderer one render node that draws
// each layer with one drawPixmapFragments call. A snapshot reaches the item as one notice; it
// places every player (PlayerMarkerLayout) once before the next frame and
// hands the quads over in one go, so nothing per player is a QML item or
// hears a notification.
//
// The item fills the map area and is not zoomed with the map's content: it
// places its players itself by the projection, the zoom and the pan, so that
// it can draw pointers in the area's pixels and text as sharp as the zoom.
// The chosen team's markers carry a ring, are drawn last and always show
// their labels.
//
// While hidden (the map tab not shown) the item keeps nothing per player: it
// neither places nor draws, and gives back the memory of what it drew.
// Outside text (names, team ids) is shown through ShownText: control and
// bidirectional characters escaped, a bounded excerpt.
class PlayerMarkers : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlayerMapViewModel* map READ map WRITE setMap NOTIFY mapChanged)
    Q_PROPERTY(QList<QColor> teamColors READ teamColors WRITE setTeamColors NOTIFY styleChanged)
    Q_PROPERTY(QColor dotBorder READ dotBorder WRITE setDotBorder NOTIFY styleChanged)
    Q_PROPERTY(QColor chosenRing READ chosenRing WRITE setChosenRing NOTIFY styleChanged)
    Q_PROPERTY(QColor badgeBackground READ badgeBackground WRITE setBadgeBackground NOTIFY styleChanged)
    Q_PROPERTY(double haloOpacity READ haloOpacity WRITE setHaloOpacity NOTIFY styleChanged)
    Q_PROPERTY(QColor nameColor READ nameColor WRITE setNameColor NOTIFY styleChanged)
    Q_PROPERTY(QColor coordinateColor READ coordinateColor WRITE setCoordinateColor NOTIFY styleChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY styleChanged)
    // Players with a position outside the visible area (pointed at from its edge).
    Q_PROPERTY(int offScreenCount READ offScreenCount NOTIFY placed)
    // Players placed for the last frame: 0 while hidden.
    Q_PROPERTY(int placedCount READ placedCount NOTIFY placed)
    // Labels shown in the last frame.
    Q_PROPERTY(int labelCount READ labelCount NOTIFY placed)
    // The player under the pointer (hoverAt), for the tooltip.
    Q_PROPERTY(bool hasHover READ hasHover NOTIFY hoverChanged)
    Q_PROPERTY(QString hoverName READ hoverName NOTIFY hoverChanged)
    Q_PROPERTY(QString hoverTeam READ hoverTeam NOTIFY hoverChanged)
    Q_PROPERTY(QString hoverCoordinates READ hoverCoordinates NOTIFY hoverChanged)
    Q_PROPERTY(QPointF hoverPoint READ hoverPoint NOTIFY hoverChanged)
public:
    // Names, team ids and tooltips show at most this many characters.
    static constexpr int kShownNameChars = 64;
    static constexpr double kNameHeight = 18;
    static constexpr double kBadgeTop = 18;
    static constexpr double kBadgeInsetX = (PlayerMarkerLayout::kLabelWidth - MarkerSprites::kBadgeWidth) / 2;
    static constexpr double kBadgeTextInset = 5;
    // The text atlas's scale never exceeds this many pixels per map pixel.
    static constexpr double kMaxTextScale = 4;

    explicit PlayerMarkers(QQuickItem* parent = nullptr);

    PlayerMapViewModel* map() const { return m_map; }
    void setMap(PlayerMapViewModel* map);
    QList<QColor> teamColors() const { return m_style.Teams; }
    void setTeamColors(const QList<QColor>& colours);
    QColor dotBorder() const { return m_style.Border; }
    void setDotBorder(const QColor& colour);
    QColor chosenRing() const { return m_style.ChosenRing; }
    void setChosenRing(const QColor& colour);
    QColor badgeBackground() const { return m_style.Badge; }
    void setBadgeBackground(const QColor& colour);
    double haloOpacity() const { return m_style.HaloOpacity; }
    void setHaloOpacity(double opacity);
    QColor nameColor() const { return m_nameColor; }
    void setNameColor(const QColor& colour);
    QColor coordinateColor() const { return m_coordinateColor; }
    void setCoordinateColor(const QColor& colour);
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString& family);

    int offScreenCount() const { return m_layout.OffScreenCount(); }
    int placedCount() const { return static_cast<int>(m_layout.Markers().size()); }
    int labelCount() const { return m_labelCount; }
    bool hasHover() const { return !m_hoverId.isEmpty(); }
    QString hoverName() const { return m_hoverName; }
    QString hoverTeam() const { return m_hoverTeam; }
    QString hoverCoordinates() const { return m_hoverCoordinates; }
    QPointF hoverPoint() const { return m_hoverPoint; }

    // The id of the player drawn at a point of the item (a pointer at the
    // edge or a dot), or an empty text.
    Q_INVOKABLE QString playerAt(double x, double y) const;
    // Finds the player at a point for the tooltip; false (and no tooltip)
    // where there is none.
    Q_INVOKABLE bool hoverAt(double x, double y);
    Q_INVOKABLE void clearHover();
    // The team colour's index for a team id in the current palette.
    int colourOf(const QString& teamId) const;

Q_SIGNALS:
    void mapChanged();
    void styleChanged();
    void placed();
    void hoverChanged();

protected:
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void Relayout();
    void StyleChanged();
    void Release();
    void BuildQuads(double textScale);
    bool BuildLabels();
    void SetHover(int row);

    QPointer<PlayerMapViewModel> m_map;
    QList<QMetaObject::Connection> m_connections;
    MarkerStyle m_style;
    QColor m_nameColor = Qt::white;
    QColor m_coordinateColor = Qt::cyan;
    QString m_fontFamily;

    PlayerMarkerLayout m_layout;
    MarkerSprites m_sprites;
    GlyphAtlas m_glyphs;
    LabelText m_names;
    LabelText m_coordinates;
    int m_labelCount = 0;

    // The pictures of the last placing, handed to the render pass.
    SpriteBatch m_badgeQuads;
    SpriteBatch m_textQuads;
    SpriteBatch m_dotQuads;
    bool m_quadsChanged = false;
    double m_textScale = 0;
    // What the textures were last made of.
    quint64 m_spriteVersion = 0;
    quint64 m_shownSpriteVersion = 0;
    quint64 m_shownGlyphVersion = ~0ULL;

    QString m_hoverId;
    QString m_hoverName;
    QString m_hoverTeam;
    QString m_hoverCoordinates;
    QPointF m_hoverPoint;
};
