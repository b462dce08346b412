#pragma once

#include <QString>

namespace editor {

// The catalogue window's placement, section "EditorForm" of the user's placement file. Left and Top are the
// window's frame (its outer corner, what a move places), Width and Height its inside (what a resize sets),
// so that what is saved comes back unchanged.
struct TPlacement
{
    bool Maximized = false;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool ShowToolBar = true;
    bool ShowStatusBar = true;
};

// WindowsFolder() + "/Tests.ini".
QString PlacementFilePath();

// Reads the placement; keys that are missing take the defaults given (the centred design size).
TPlacement ReadPlacement(const QString& path, const TPlacement& defaults);

// Writes the placement, keeping every other line of the file; when maximised the four position keys keep
// what they held. Makes the file's folder when it is missing. Raises VelmError naming the file.
void WritePlacement(const QString& path, const TPlacement& placement);

} // namespace editor
