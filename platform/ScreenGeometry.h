#pragma once

#include <QRect>

// The screen the kiosk windows are laid out on: the primary screen, or the size a test set.
QRect ScreenRect();

// Lays the windows out on a screen of this size (tests); an empty size restores the real screen.
void SetScreenSize(const QSize& size);

class QString;
class QWidget;

// The width a window needs for the window manager to show the whole caption in its title bar: the caption in
// the wider of Qt's title bar font and the window's font, bold as title bars draw it, and room at both sides
// for the window icon and the frame buttons (window managers centre the caption over the whole bar).
int CaptionWidth(const QWidget* window, const QString& caption);
