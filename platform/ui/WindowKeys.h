#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

// The window sees keys before its controls: the handler gets every key press made anywhere in the window,
// controls added later included, and returns true when it took the key. Keys pressed in the other windows
// it owns (message boxes, dialogs, the help window) are not the window's.
void HandleWindowKeys(QWidget* window, std::function<bool(const QKeyEvent& key)> handler);
