#pragma once

#include "MetafileSvg.h"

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

// Which metafile the bytes begin with, judged by the header alone.
MetafileKind DetectMetafile(const QByteArray& bytes);

// False, with a reason, when the bytes are not a sound metafile or the library cannot convert them.
bool ConvertMetafileToSvg(const QByteArray& bytes, MetafileSvg& result, QString* error = nullptr);

// Draws the metafile on a transparent image of its own size.
bool RenderMetafile(const QByteArray& bytes, QImage& image, QString* error = nullptr);
