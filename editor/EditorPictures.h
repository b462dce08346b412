#pragma once

#include <QIcon>
#include <QPixmap>

namespace editor {

// Pictures of the editor's windows, drawn in code.

// A key, for the password dialog (48 x 48).
QPixmap KeyPicture();

// The tool bar glyphs (32 x 32): "new", "edit", "merge", "add", "saveas", "delete", "options", "statistics",
// "run", "help", "exit".
QIcon ToolIcon(const QString& kind);

} // namespace editor
