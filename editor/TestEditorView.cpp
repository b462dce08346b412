#include "TestEditorView.h"

namespace editor {

TestEditorView::~TestEditorView() = default;

} // namespace editor
