#pragma once

#include <QByteArray>
#include <QSize>

// A crafted header must not make a huge image: a longer side is scaled down to this, proportions kept.
inline constexpr int MaxMetafileSide = 2048;

// A metafile as an SVG document (UTF-8, texts decoded) and the pixel size to draw it at.
struct MetafileSvg
{
    QByteArray svg;
    QSize size;
};
