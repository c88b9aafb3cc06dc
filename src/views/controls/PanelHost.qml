import QtQuick
import Quvan

// Hosts a panel view by file name and hands it its view model. A panel that
// is not part of this build leaves its area empty.
Loader {
    id: host
    property string controlName
    property var viewModel: null

    source: ViewFiles.controls.indexOf(controlName + ".qml") >= 0
            ? "qrc:/views/controls/" + controlName + ".qml" : ""
    onLoaded: {
        if ("viewModel" in item)
            item.viewModel = Qt.binding(() => host.viewModel);
    }
}
