#pragma once

#include <QRect>

// The screen the kiosk windows are laid out on: the primary screen, or the size a test set.
QRect ScreenRect();

// Lays the windows out on a screen of this size (tests); an empty size restores the real screen.
void SetScreenSize(const QSize& size);
