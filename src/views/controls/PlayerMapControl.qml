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
                    text: qsTr("玩家 %1").arg(root.viewModel.PlayerCount)
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    color: Theme.map.playerCountText
                }
                // How many of them are pointed at from the map's edge.
                StyledText {
                    objectName: "offScreenText"
                    visible: root.viewModel.OffScreenCount > 0
                    text: qsTr("视野外 %1").arg(root.viewModel.OffScreenCount)
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.map.badgeText
                }
                // Players whose position is not a number: not on the map.
                StyledText {
                    objectName: "unpositionedText"
                    visible: root.viewModel.UnpositionedCount > 0
                    text: root.viewModel.UnpositionedText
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

                // One marker per player; a move changes the row's values in
                // place, so the marker is moved, never rebuilt. A player
                // without a position has no place here, and one outside the
                // visible area is pointed at from its edge instead.
                Repeater {
                    objectName: "playerMarkers"
                    model: root.viewModel.Players
                    Item {
                        id: marker
                        required property string playerName
                        required property PlayerDotViewModel item
                        required property bool onScreen
                        required property bool labelShown
                        objectName: "playerMarker"
                        visible: onScreen
                        // Followed from the dot, and only while shown: a
                        // marker out of view does not move with its player.
                        x: onScreen ? item.LabelCanvasX : 0
                        y: onScreen ? item.LabelCanvasY : 0
                        width: 116
                        height: 74

                        // Name and coordinates, unless they would cover
                        // those of a player shown before.
                        StyledText {
                            objectName: "playerName"
                            visible: marker.labelShown
                            width: 116
                            height: 18
                            horizontalAlignment: Text.AlignHCenter
                            text: marker.playerName
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            color: Theme.map.playerName
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            objectName: "coordinateBadge"
                            visible: marker.labelShown
                            x: (116 - width) / 2
                            y: 18
                            width: 96
                            height: 20
                            radius: Theme.map.badgeRadius
                            color: Theme.map.badgeBackground
                            StyledText {
                                anchors.fill: parent
                                anchors.leftMargin: 5
                                anchors.rightMargin: 5
                                anchors.topMargin: 1
                                anchors.bottomMargin: 1
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                // Read from the dot, and only while shown: a
                                // hidden badge neither lays out nor follows it.
                                text: marker.labelShown ? marker.item.CoordinateText : ""
                                textFormat: Text.PlainText
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                                color: Theme.map.badgeText
                            }
                        }
                        // The halo: its outline is its fill's colour, so it
                        // is one translucent disc, drawn without an opacity
                        // layer of its own.
                        Rectangle {
                            x: (116 - width) / 2
                            y: 38
                            width: 28
                            height: 28
                            radius: 14
                            color: Qt.alpha(Theme.map.playerDot, Theme.map.haloOpacity)
                        }
                        Rectangle {
                            objectName: "playerDot"
                            x: (116 - width) / 2
                            y: 47
                            width: 10
                            height: 10
                            radius: 5
                            color: Theme.map.playerDot
                            border.color: Theme.map.playerDotBorder
                            border.width: 2
                        }
                    }
                }
            }

            // Players outside the visible area: a pin on the edge, pointing
            // at where they are. Not zoomed or panned. Their rows are the
            // players', told only of what a pointer shows.
            Repeater {
                objectName: "edgePointers"
                model: root.viewModel.PlayerPointers
                Item {
                    id: pointer
                    required property PlayerDotViewModel item
                    required property bool pointerShown
                    objectName: "edgePointer"
                    visible: pointerShown
                    // Followed from the dot, and only while drawn.
                    x: pointerShown ? item.EdgeX : 0
                    y: pointerShown ? item.EdgeY : 0
                    // The tip, beyond the round head, toward the player.
                    Item {
                        rotation: pointer.pointerShown ? pointer.item.EdgeAngle : 0
                        Rectangle {
                            x: 6 - width / 2
                            y: -height / 2
                            width: 10
                            height: 10
                            rotation: 45
                            color: Theme.map.playerDot
                        }
                    }
                    Rectangle {
                        objectName: "edgePointerHead"
                        x: -width / 2
                        y: -height / 2
                        width: 12
                        height: 12
                        radius: 6
                        color: Theme.map.playerDot
                        border.color: Theme.map.playerDotBorder
                        border.width: 2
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
                visible: !root.viewModel.HasPlayers
                text: qsTr("暂无在线玩家")
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.map.emptyText
            }

            // Wheel zoom about the pointer and left-button pan; other buttons
            // pass through untouched.
            MouseArea {
                objectName: "mapPointerArea"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                onWheel: wheel => {
                    root.viewport.ZoomBy(wheel.x, wheel.y,
                                          wheel.angleDelta.y > 0 ? Theme.mapZoom.step : 1 / Theme.mapZoom.step);
                    wheel.accepted = true;
                }
                onPressed: mouse => {
                    root.panning = true;
                    root.lastPointerX = mouse.x;
                    root.lastPointerY = mouse.y;
                }
                onPositionChanged: mouse => {
                    if (!root.panning)
                        return;
                    root.viewport.PanBy(mouse.x - root.lastPointerX, mouse.y - root.lastPointerY);
                    root.lastPointerX = mouse.x;
                    root.lastPointerY = mouse.y;
                }
                onReleased: root.panning = false
                onCanceled: root.panning = false
            }
        }
    }
}
