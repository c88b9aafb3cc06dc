#pragma once

class QQmlEngine;

// Gives the toolkit's file dialog, where Qt draws it itself (Linux), the
// console's look throughout: its colours come from the window's palette,
// and its folder bar, which Qt 6.4 draws on a fixed white background, is
// replaced by the console's own (FileDialogFolderBar.qml).
void UseConsoleLookForFileDialogs(QQmlEngine& engine);
