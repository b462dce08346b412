#pragma once

#include <functional>

class QWidget;

namespace editor {

// Runs the merge window modally, owned by the given window. An empty one does nothing.
using MergeRunner = std::function<void(QWidget* owner)>;

} // namespace editor
