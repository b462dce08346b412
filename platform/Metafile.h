#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Windows metafiles: enhanced (EMF, through libemf2svg) and placeable Windows metafiles (WMF, through libwmf).
// Both are turned into SVG and drawn with Qt Svg at the size their header gives, at 96 pixels per inch.

enum class MetafileKind
{
    None,
    Enhanced,
    Windows,
};

// A crafted header must not make a huge image: a longer side is scaled down to this, proportions kept.
inline constexpr int MaxMetafileSide = 2048;

// Which metafile the bytes begin with, judged by the header alone.
MetafileKind DetectMetafile(const QByteArray& bytes);

// A metafile as an SVG document (UTF-8, texts decoded) and the pixel size to draw it at.
struct MetafileSvg
{
    QByteArray svg;
    QSize size;
};

// False, with a reason, when the bytes are not a sound metafile or the library cannot convert them.
bool ConvertMetafileToSvg(const QByteArray& bytes, MetafileSvg& result, QString* error = nullptr);

// Draws the metafile on a transparent image of its own size.
bool RenderMetafile(const QByteArray& bytes, QImage& image, QString* error = nullptr);
