import QtQuick
import Quvan

// The dimmed full-window backdrop of an overlay; it takes every pointer and
// wheel event so nothing underneath reacts while the overlay is open. While
// shown it holds the keyboard too: Escape runs `cancelCommand`, Enter runs
// `acceptCommand` (the default button) unless the focused control takes the
// key itself, and Tab and Shift-Tab cycle through the overlay's own controls
// only. Focus starts on `initialFocusItem` (or the first control) and goes
// back where it was when the overlay closes.
Rectangle {
    id: scrim
    property var cancelCommand: null
    property var acceptCommand: null
    property Item initialFocusItem: null
    // What had the keyboard before the overlay opened.
    property Item focusBeforeOpening: null
    // Escape with no cancel command: the overlay's owner closes it.
    signal cancelRequested()

    color: Theme.overlayScrim

    onVisibleChanged: visible ? takeKeyboard() : giveKeyboardBack()
    Component.onCompleted: if (visible) takeKeyboard()

    function contains(item: Item): bool {
        for (let at = item; at; at = at.parent) {
            if (at === scrim)
                return true;
        }
        return false;
    }

    function takeKeyboard() {
        const current = Window.activeFocusItem;
        if (!current || !contains(current))
            focusBeforeOpening = current;
        // Once laid out, so that the first control is known and visible.
        focusTaker.restart();
    }

    Timer {
        id: focusTaker
        interval: 0
        onTriggered: {
            if (!scrim.visible)
                return;
            const first = scrim.initialFocusItem;
            if (first && first.visible && first.enabled)
                first.forceActiveFocus(Qt.TabFocusReason);
            else
                scrim.moveFocus(true);
        }
    }

    function giveKeyboardBack() {
        const back = focusBeforeOpening;
        focusBeforeOpening = null;
        if (back && back.visible)
            back.forceActiveFocus(Qt.OtherFocusReason);
    }

    // The next (or previous) control of the window's tab chain that lies in
    // this overlay; the chain is a ring, so this wraps around.
    function moveFocus(forward: bool) {
        let item = Window.activeFocusItem && contains(Window.activeFocusItem) ? Window.activeFocusItem : scrim;
        for (let step = 0; step < 1000; ++step) {
            item = item.nextItemInFocusChain(forward);
            if (!item)
                break;
            if (contains(item) && item !== scrim) {
                item.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
                reveal(item);
                return;
            }
        }
        // No control of its own takes focus: the overlay still holds the keys.
        scrim.forceActiveFocus();
    }

    // Scrolls the overlay's scrolling area, if any, so that the control
    // the keyboard reached shows.
    function reveal(item: Item) {
        for (let at = item.parent; at && at !== scrim; at = at.parent) {
            const area = at as Flickable;
            if (!area)
                continue;
            const top = item.mapToItem(area.contentItem, 0, 0).y;
            const margin = 12;
            let y = area.contentY;
            if (top < y)
                y = top - margin;
            else if (top + item.height > y + area.height)
                y = top + item.height - area.height + margin;
            area.contentY = Math.max(0, Math.min(y, area.contentHeight - area.height));
            return;
        }
    }

    function run(command: var): bool {
        if (!command || !command.CanExecute)
            return false;
        command.Execute();
        return true;
    }

    Keys.onEscapePressed: {
        if (!run(cancelCommand))
            cancelRequested();
    }
    Keys.onReturnPressed: event => event.accepted = run(acceptCommand)
    Keys.onEnterPressed: event => event.accepted = run(acceptCommand)
    Keys.onTabPressed: event => {
        moveFocus(true);
        event.accepted = true;
    }
    Keys.onBacktabPressed: event => {
        moveFocus(false);
        event.accepted = true;
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }
}
