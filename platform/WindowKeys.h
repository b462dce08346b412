#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

// The window sees keys before its controls: the handler gets every key press made anywhere in the window,
// controls added later included, and returns true when it took the key.
void HandleWindowKeys(QWidget* window, std::function<bool(const QKeyEvent& key)> handler);
