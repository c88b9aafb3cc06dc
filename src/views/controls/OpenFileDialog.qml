import QtQuick
import QtQuick.Dialogs

// The toolkit's open-file dialog for a single existing file, opened where
// the view model asks: in a folder when there is one.
// Its texts follow the translators installed at start, its colours the
// window's palette.
FileDialog {
    fileMode: FileDialog.OpenFile

    // An empty startFolder leaves the dialog where it was last (at first,
    // in the working folder).
    function openIn(startFolder: url) {
        if (String(startFolder).length > 0)
            currentFolder = startFolder;
        open();
    }
}
