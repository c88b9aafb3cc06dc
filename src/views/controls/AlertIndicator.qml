import QtQuick
import Quvan
import Quvan.ViewModels

// The header's count of open alerts; red while any is open. Pressing it
// opens or closes the alert list.
StyledButton {
    required property AlertListViewModel viewModel
    readonly property int openCount: viewModel.OpenCount

    styleClass: openCount > 0 ? "danger" : "secondary"
    text: qsTr("提醒 %1").arg(openCount)
    command: viewModel.ToggleCommand
}
