#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace editor {

// The window sees keys before its controls, as HandleWindowKeys gives it, but only keys pressed in the window
// itself: not those of the windows it owns (a help window, a box, a file dialog, a dialog it opened), which
// would otherwise run its Esc, Enter or F2 as well.
void HandleOwnWindowKeys(QWidget* window, std::function<bool(const QKeyEvent& key)> handler);

} // namespace editor
