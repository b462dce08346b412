#pragma once

#include <QColor>
#include <QImage>

namespace editor {

// Registers the bitmaps of the test authoring windows ("QUEST", "Comp") kept in the library's resources.
void InitAuthoringResources();

// The question list's icon, 32 by 32.
QImage QuestIcon();

// The icon with its pure red (255, 0, 0) drawn in the given colour.
QImage TintedIcon(const QImage& icon, const QColor& colour);

} // namespace editor
