pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import Quvan
import Quvan.ViewModels

// The map tab: the venue's boundary with its side lengths, the obstacles,
// the experience area, the locate point and every player, on a dark canvas
// that the wheel zooms about the pointer and a left-button drag pans. The
// view model projects everything into the size of "MapBorder"; zoom and pan
// are one transform on "MapContent" on top, so a snapshot moves markers
// without redrawing the venue.
//
// The venue (boundary and obstacles) is one picture, made off the UI thread
// from a drawing made once per map and placed by the projection: a resize, a
// zoom or a pan makes no item again, and moving players never draw the venue
// again. Side labels are as many as fit without covering each other. Players
// outside the visible area are pointed at from its edge; players without a
// position are counted and named in the header.
Item {
    id: root

    // The live map view model; the hosting panel sets it, otherwise it is
    // taken from the main view model.
    required property PlayerMapViewModel viewModel

    // The content's scale and translation, kept by the view model; never
    // reset by reloads or resizes.
    readonly property MapVenueViewModel venue: root.viewModel.Venue
    readonly property MapViewportViewModel viewport: root.viewModel.Viewport
    readonly property MapPlayersViewModel players: root.viewModel.Players
    // Room below the map area for a panel of the same width (a timeline,
    // for instance); empty by default.
    property alias belowMap: belowMapSlot.data
    readonly property real zoom: root.viewport.Zoom
    readonly property real panX: root.viewport.PanX
    readonly property real panY: root.viewport.PanY
    property bool panning: false
    property real lastPointerX: 0
    property real lastPointerY: 0

    implicitWidth: 900
    implicitHeight: 620

    function updateMapSize() {
        if (mapBorder.width > 0 && mapBorder.height > 0)
            root.venue.SetMapSize(mapBorder.width, mapBorder.height);
    }

    // The experience area arrives open; its outline joins the last corner to the first.
    function closedPath(points) {
        const path = [];
        for (let i = 0; i < points.length; ++i)
            path.push(points[i]);
        if (points.length > 0)
            path.push(points[0]);
        return path;
    }

    // A load shows itself only when it takes more than a moment.
    readonly property bool mapLoading: root.venue.MapLoading
    property bool loadingShown: false
    onMapLoadingChanged: followLoading()
    function followLoading() {
        if (root.mapLoading) {
            loadingDelay.restart();
        } else {
            loadingDelay.stop();
            root.loadingShown = false;
        }
    }
    Timer {
        id: loadingDelay
        interval: 300
        onTriggered: root.loadingShown = root.mapLoading
    }

    onViewModelChanged: updateMapSize()
    Component.onCompleted: {
        updateMapSize();
        followLoading();
    }
    // Coming back to the tab: measured once the layout has settled.
    onVisibleChanged: if (visible) remeasure.restart()
    Timer {
        id: remeasure
        interval: 0
        onTriggered: root.updateMapSize()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            StyledText {
                styleClass: "section-header"
                text: qsTr("大空间地图定位")
            }
            Item { Layout.preferredWidth: 16 }
            Row {
                Layout.alignment: Qt.AlignVCenter
                spacing: 8
                Rectangle {
                    width: 8
                    height: 8
                    radius: 4
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.map.playerCountDot
                }
                StyledText {
                    objectName: "playerCountText"
                    text: qsTr("玩家 %1").arg(root.players.PlayerCount)
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    color: Theme.map.playerCountText
                }
                // How many of them are pointed at from the map's edge.
                StyledText {
                    objectName: "offScreenText"
                    visible: markers.offScreenCount > 0
                    text: qsTr("视野外 %1").arg(markers.offScreenCount)
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.map.badgeText
                }
                // Players whose position is not a number: not on the map.
                StyledText {
                    objectName: "unpositionedText"
                    visible: root.players.UnpositionedCount > 0
                    text: root.players.UnpositionedText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.map.statusText
                }
            }
            StyledText {
                objectName: "mapStatusText"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                horizontalAlignment: Text.AlignRight
                text: root.venue.MapStatus
                font.pixelSize: 10
                color: Theme.map.statusText
                elide: Text.ElideRight
            }
        }

        Item { Layout.preferredHeight: 13 }

        Rectangle {
            id: mapBorder
            objectName: "MapBorder"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.map.background
            radius: Theme.map.radius
            clip: true

            onWidthChanged: root.updateMapSize()
            onHeightChanged: root.updateMapSize()

            Rectangle {
                anchors.fill: parent
                color: Theme.map.background
            }

            // A fixed faint grid: it does not follow zoom and pan.
            Item {
                anchors.fill: parent
                opacity: Theme.map.gridOpacity
                Repeater {
                    model: Theme.map.gridCells - 1
                    Rectangle {
                        required property int index
                        x: Math.round(mapBorder.width * (index + 1) / Theme.map.gridCells)
                        width: 1
                        height: mapBorder.height
                        color: Theme.map.gridLine
                    }
                }
                Repeater {
                    model: Theme.map.gridCells - 1
                    Rectangle {
                        required property int index
                        y: Math.round(mapBorder.height * (index + 1) / Theme.map.gridCells)
                        width: mapBorder.width
                        height: 1
                        color: Theme.map.gridLine
                    }
                }
            }

            // The venue, one picture made off the UI thread. It zooms and
            // pans itself, so that it is shown pixel for pixel.
            VenuePicture {
                objectName: "venuePicture"
                anchors.fill: parent
                visible: root.venue.HasMapBoundary
                map: root.venue
                zoom: root.zoom
                pan: Qt.point(root.panX, root.panY)
                boundaryColor: Theme.map.boundary
                boundaryWidth: Theme.map.boundaryWidth
                obstacleFill: Theme.map.areaFill
                obstacleStroke: Theme.map.areaStroke
                obstacleStrokeWidth: Theme.map.areaStrokeWidth
            }

            Item {
                id: mapContent
                objectName: "MapContent"
                width: mapBorder.width
                height: mapBorder.height
                // A content point c is drawn at c * zoom + pan.
                transformOrigin: Item.TopLeft
                scale: root.zoom
                x: root.panX
                y: root.panY

                // The venue's side labels, over its picture.
                Item {
                    id: venueLayer
                    objectName: "venueLayer"
                    anchors.fill: parent
                    visible: root.venue.HasMapBoundary

                    // As many labels as fit without covering each other;
                    // made once per map, given texts and places on a resize.
                    Repeater {
                        objectName: "sideLabels"
                        model: root.venue.ShownSideLabels
                        Rectangle {
                            id: sideLabel
                            required property MapSegmentLabelViewModel item
                            visible: item.Text.length > 0
                            x: item.X
                            y: item.Y
                            width: Math.max(Theme.map.sideLabelMinWidth, sideText.implicitWidth + 6)
                            height: Theme.map.sideLabelHeight
                            radius: Theme.map.sideLabelRadius
                            color: Theme.map.sideLabelBackground
                            StyledText {
                                id: sideText
                                anchors.centerIn: parent
                                text: sideLabel.item.Text
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                font.weight: Font.Bold
                                color: Theme.map.sideLabelText
                            }
                        }
                    }
                }

                Shape {
                    objectName: "experienceArea"
                    anchors.fill: parent
                    ShapePath {
                        strokeColor: Theme.map.areaStroke
                        strokeWidth: Theme.map.areaStrokeWidth
                        fillColor: Theme.map.areaFill
                        PathPolyline { path: root.closedPath(root.venue.ExperienceAreaPoints) }
                    }
                }

                Item {
                    objectName: "locateLayer"
                    anchors.fill: parent
                    visible: root.venue.HasLocatePoint

                    Shape {
                        anchors.fill: parent
                        ShapePath {
                            strokeColor: Theme.map.locate
                            strokeWidth: Theme.map.locateLineWidth
                            fillColor: "transparent"
                            capStyle: ShapePath.RoundCap
                            startX: root.venue.LocateVectorStart.x
                            startY: root.venue.LocateVectorStart.y
                            PathLine {
                                x: root.venue.LocateVectorEnd.x
                                y: root.venue.LocateVectorEnd.y
                            }
                        }
                    }
                    Shape {
                        anchors.fill: parent
                        ShapePath {
                            strokeColor: "transparent"
                            fillColor: Theme.map.locate
                            PathPolyline { path: root.venue.LocateArrowPoints }
                        }
                    }
                    Rectangle {
                        x: root.venue.LocatePointX
                        y: root.venue.LocatePointY
                        width: Theme.map.locateMarkerSize
                        height: Theme.map.locateMarkerSize
                        radius: width / 2
                        color: Theme.map.locate
                    }
                    StyledText {
                        x: root.venue.LocateLabelX
                        y: root.venue.LocateLabelY
                        text: qsTr("大空间定位点")
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        color: Theme.map.locateLabelText
                    }
                }

                StyledText {
                    x: 346
                    y: 133
                    text: qsTr("内容调度体验区域")
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.map.areaTitleText
                }
                StyledText {
                    x: 108
                    y: 191
                    text: root.venue.SizeLabelText
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    color: Theme.map.sizeLabelText
                }

            }

            // Every player in three scene-graph layers (badges, label
            // glyphs, dots with the pointers at the edge), placed by the
            // projection, the zoom and the pan: no item per player. Each
            // team has its own colour; the chosen team carries a ring and
            // always shows its names. While the tab is hidden it keeps
            // nothing per player.
            PlayerMarkers {
                id: markers
                objectName: "playerMarkers"
                anchors.fill: parent
                map: root.viewModel
                teamColors: Theme.map.teamColors
                dotBorder: Theme.map.playerDotBorder
                chosenRing: Theme.map.chosenRing
                badgeBackground: Theme.map.badgeBackground
                haloOpacity: Theme.map.haloOpacity
                nameColor: Theme.map.playerName
                coordinateColor: Theme.map.badgeText
                fontFamily: Theme.fontFamily
            }

            // The player under the pointer (a dot, or a pointer at the
            // edge): its name, team and coordinates.
            Rectangle {
                id: playerTip
                objectName: "playerTip"
                visible: markers.hasHover
                x: Math.max(0, Math.min(mapBorder.width - width, markers.hoverPoint.x + 12))
                y: Math.max(0, Math.min(mapBorder.height - height, markers.hoverPoint.y + 12))
                width: tipColumn.implicitWidth + 16
                height: tipColumn.implicitHeight + 10
                radius: Theme.map.badgeRadius
                color: Theme.map.tipBackground
                border.color: Theme.map.tipBorder
                Column {
                    id: tipColumn
                    anchors.centerIn: parent
                    spacing: 2
                    StyledText {
                        objectName: "playerTipName"
                        text: markers.hoverName
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        color: Theme.map.playerName
                    }
                    StyledText {
                        objectName: "playerTipDetail"
                        text: markers.hoverTeam + "  " + markers.hoverCoordinates
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: Theme.map.badgeText
                    }
                }
            }

            // A map that takes more than a moment to read says so.
            Rectangle {
                objectName: "mapLoadingHint"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                anchors.topMargin: 12
                visible: root.loadingShown
                width: loadingRow.implicitWidth + 20
                height: 30
                radius: Theme.map.badgeRadius
                color: Theme.map.badgeBackground
                Row {
                    id: loadingRow
                    anchors.centerIn: parent
                    spacing: 8
                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        running: root.loadingShown
                    }
                    StyledText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("正在加载地图…")
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Theme.map.badgeText
                    }
                }
            }

            StyledText {
                objectName: "noPlayersText"
                anchors.centerIn: parent
                visible: !root.players.HasPlayers
                text: qsTr("暂无在线玩家")
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.map.emptyText
            }

            // Wheel zoom about the pointer and left-button pan; other buttons
            // pass through untouched. Hovering a player, or a press that
            // does not drag, shows who it is.
            MouseArea {
                id: pointerArea
                objectName: "mapPointerArea"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                hoverEnabled: true
                property bool dragged: false
                onExited: if (!root.panning) markers.clearHover()
                onClicked: mouse => {
                    if (!pointerArea.dragged)
                        markers.hoverAt(mouse.x, mouse.y);
                }
                onWheel: wheel => {
                    root.viewport.ZoomBy(wheel.x, wheel.y,
                                          wheel.angleDelta.y > 0 ? Theme.mapZoom.step : 1 / Theme.mapZoom.step);
                    wheel.accepted = true;
                }
                onPressed: mouse => {
                    pointerArea.dragged = false;
                    root.panning = true;
                    root.lastPointerX = mouse.x;
                    root.lastPointerY = mouse.y;
                }
                onPositionChanged: mouse => {
                    if (!root.panning) {
                        markers.hoverAt(mouse.x, mouse.y);
                        return;
                    }
                    pointerArea.dragged = true;
                    markers.clearHover();
                    root.viewport.PanBy(mouse.x - root.lastPointerX, mouse.y - root.lastPointerY);
                    root.lastPointerX = mouse.x;
                    root.lastPointerY = mouse.y;
                }
                onReleased: root.panning = false
                onCanceled: root.panning = false
            }
        }

        Item {
            id: belowMapSlot
            objectName: "belowMapSlot"
            Layout.fillWidth: true
            Layout.preferredHeight: childrenRect.height
            visible: children.length > 0
        }
    }
}
