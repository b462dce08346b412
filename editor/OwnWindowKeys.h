#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace editor {

// HandleWindowKeys for a window that owns message boxes: a box owned by the window is one of its children,
// and its keys (Esc, Enter) belong to the box, not to the window behind it.
void HandleOwnWindowKeys(QWidget* window, std::function<bool(const QKeyEvent& key)> handler);

} // namespace editor
