#pragma once

#include "EditorViews.h"

#include <QStringList>

namespace editor {

// The editor from its command line (without the program's name) to its end, after the store's start-up:
// the set-password step, or the gate and the catalogue behind the background window. The exit code.
int RunEditor(const QStringList& arguments, const TEditorViews& views);

} // namespace editor
