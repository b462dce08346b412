#pragma once

#include "EditorViews.h"

namespace editor {

// The real windows the catalogue opens: the test editor window, the statistics viewer and the merge window
// with the new test dialog.
TEditorViews EditorWindows();

} // namespace editor
