pragma Singleton
import QtQuick

// The console's look in one place: colours, sizes and the style classes the
// panel views refer to by name, so that a view reads as layout only.
QtObject {
    id: theme

    // Shared colours, by the names the views use.
    readonly property color primaryBg: "#0B1530"
    readonly property color headerBg: "#111C3E"
    readonly property color panelBg: "#101D3F"
    readonly property color cardBg: "#111C3E"
    readonly property color inputBg: "#0E3A68"
    readonly property color accentColor: "#08D8B6"
    readonly property color warningColor: "#D95B5B"
    // Up but not right: the bridge connected while what it sends cannot be read.
    readonly property color cautionColor: "#F0B429"
    // A headset's state in the device list: being started, playing in a team.
    readonly property color startingColor: "#F2B84B"
    readonly property color playingColor: "#8ED8FF"
    readonly property color textPrimary: "#FFFFFF"
    readonly property color textSecondary: "#D8E8F8"
    readonly property color textMuted: "#7A8FAF"
    readonly property color panelStroke: "#172B54"

    // Colours of the window's own pieces and overlays.
    readonly property color pillBg: "#0D3360"
    readonly property color focusBorder: "#2C78AF"
    readonly property color overlayScrim: "#CC050A18"
    readonly property color overlayBg: "#121D3E"
    readonly property color overlayBorder: "#19365F"
    readonly property color toastBg: "#121D3E"
    readonly property color logText: "#00D9A5"
    // The log panel's rows by level, and the count of a folded row.
    readonly property var logLevel: ({ info: "#00D9A5", warning: "#FFC857", error: "#FF8A8A", count: "#0D3360", time: "#7A8FAF" })
    // The control that has the keyboard: its outline (buttons, check boxes,
    // the current row of a list that has the keyboard).
    readonly property var focusRing: ({ color: "#F2F7FF", width: 2, radius: 3 })

    // The preferred UI faces; the first one installed is used, and a face
    // that draws Chinese is the last resort so no text shows as boxes.
    readonly property var uiFamilies: ["Inter", "Microsoft YaHei UI", "Segoe UI", "Noto Sans CJK SC",
                                       "Noto Sans SC", "WenQuanYi Micro Hei"]
    readonly property var monoFamilies: ["Consolas", "Courier New", "DejaVu Sans Mono", "Liberation Mono",
                                         "Noto Sans Mono CJK SC", "monospace"]
    readonly property string fontFamily: firstInstalled(uiFamilies)
    readonly property string monoFontFamily: firstInstalled(monoFamilies)

    function firstInstalled(families) {
        const installed = Qt.fontFamilies();
        for (let i = 0; i < families.length; ++i) {
            if (installed.indexOf(families[i]) >= 0)
                return families[i];
        }
        return families[families.length - 1];
    }

    // Borders with a class.
    readonly property var card: ({ background: "#111C3E", border: "#172B54", borderWidth: 1, radius: 4, padding: 18 })
    readonly property var panel: ({ background: "#101D3F", border: "#172B54", borderWidth: 1, radius: 4, padding: 0 })

    // Texts with a class.
    readonly property var textClasses: ({
        "section-header": { size: 12, weight: Font.Bold, color: "#FFFFFF", bottomMargin: 14, wrap: false },
        "label": { size: 11, weight: Font.DemiBold, color: "#6F87A8", bottomMargin: 6, wrap: false },
        "value": { size: 12, weight: Font.DemiBold, color: "#D8E8F8", bottomMargin: 0, wrap: false },
        "hint": { size: 11, weight: Font.Normal, color: "#7A8FAF", bottomMargin: 0, wrap: true },
        "": { size: 12, weight: Font.Normal, color: "#FFFFFF", bottomMargin: 0, wrap: false }
    })

    // Text boxes and drop-down lists.
    readonly property var textBox: ({
        background: "#0E3A68", border: "#0E3A68", focusBorder: "#2C78AF", borderWidth: 1, radius: 3,
        paddingH: 10, paddingV: 6, color: "#D8E8F8", size: 11, minHeight: 28,
        disabledColor: "#7A8FAF", disabledOpacity: 0.72
    })
    readonly property var comboBox: ({
        background: "#0E3A68", border: "#0E3A68", borderWidth: 1, radius: 3,
        paddingH: 10, paddingV: 4, color: "#D8E8F8", size: 11, minHeight: 28,
        popupBackground: "#0E3A68", highlight: "#123C6E", hover: "#143B68"
    })

    // Buttons: the shape every button has, then the colours per class. A class
    // without a hover colour keeps its background under the pointer.
    readonly property var button: ({ radius: 4, paddingH: 14, paddingV: 8, size: 13, weight: Font.Bold, minHeight: 32, disabledOpacity: 0.5 })
    readonly property var buttonClasses: ({
        "primary": { background: "#08D8B6", hover: "#22EBCB", text: "#07233C" },
        "secondary": { background: "#123C6E", hover: "#174B87", text: "#D8E8F8" },
        "success": { background: "#08D8B6", hover: "#08D8B6", text: "#07233C" },
        "danger": { background: "#D95B5B", hover: "#D95B5B", text: "#FFFFFF" },
        "": { background: "#123C6E", hover: "#174B87", text: "#FFFFFF" }
    })

    // List items; device lists alternate their rows.
    readonly property var listItem: ({ minHeight: 36, background: "transparent", selected: "#123C6E", hover: "#143B68" })
    readonly property var deviceListItem: ({ background: "#104271", alternate: "#0E3A68", selected: "#123C6E", hover: "#174B87" })

    readonly property color checkBoxText: "#D8E8F8"

    // The device list's battery column and how a silent headset's row fades.
    readonly property int batteryColumnWidth: 104
    readonly property real staleOpacity: 0.45

    // Team cards: match / mismatch colour pairs for the converters, and the
    // outline that marks the chosen card.
    readonly property var teamCard: ({
        background: "#0E3A68|#351B28", border: "#17517E|#D95B5B", bar: "#08D8B6|#D95B5B",
        count: "#08D8B6|#FF9A9A", pill: "#0D3360", contentName: "#7A8FAF", warning: "#FFB4B4",
        selectedOutline: "#8ED8FF", radius: 3, paddingH: 12, paddingV: 9, gap: 4
    })
    readonly property color teamDetailBg: "#172B54"
    // The team column's status line (bridge down, or up with no team), the
    // marker of a card with an open alert, and the close progress states.
    readonly property var teamColumn: ({
        downBackground: "#351B28", downBorder: "#D95B5B", downText: "#FFB4B4",
        idleBackground: "#0E3A68", idleBorder: "#17517E", idleText: "#D8E8F8",
        alertMarker: "#D95B5B", closeFailed: "#FF9A9A", closeAnswered: "#08D8B6", closePending: "#D8E8F8",
        closeRowHeight: 22, closeRowsShown: 4
    })

    // The live venue map. Colours with four bytes are #AARRGGBB.
    readonly property var map: ({
        background: "#0C1730", radius: 3,
        gridLine: "#1C355D", gridOpacity: 0.25, gridCells: 4,
        playerCountDot: "#08D8B6", playerCountText: "#D8E8F8", statusText: "#7A8FAF",
        boundary: "#DCE6F1", boundaryWidth: 3,
        areaFill: "#08D8B633", areaStroke: "#08D8B6", areaStrokeWidth: 1,
        sideLabelBackground: "#0C1730DD", sideLabelText: "#18E06E", sideLabelRadius: 2,
        sideLabelMinWidth: 54, sideLabelHeight: 20,
        locate: "#56A6FF", locateLineWidth: 3, locateMarkerSize: 9, locateLabelText: "#DCE6F1",
        areaTitleText: "#FFFFFF", sizeLabelText: "#18E06E",
        playerName: "#FFFFFF", badgeBackground: "#0C1730DD", badgeText: "#8ED8FF", badgeRadius: 3,
        playerDot: "#FF3B30", playerDotBorder: "#FFFFFF", haloOpacity: 0.25,
        // One colour per team (chosen by its id), each clear on the map's
        // background and apart from the venue's own colours; the chosen
        // team's markers carry a ring.
        teamColors: ["#FF3B30", "#FF9F0A", "#FFD60A", "#30D158", "#64D2FF",
                     "#0A84FF", "#BF5AF2", "#FF6FD8", "#A3E635"],
        chosenRing: "#FFFFFF",
        tipBackground: "#0C1730EE", tipBorder: "#2A4A78",
        emptyText: "#7A8FAF"
    })
    // Wheel zoom: one notch scales by zoomStep, kept within [minZoom, maxZoom].
    readonly property var mapZoom: ({ step: 1.12, min: 0.5, max: 4.0 })
}
