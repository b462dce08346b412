#pragma once

#include "MetafileSvg.h"

#include <QString>

// A placeable Windows metafile (its key already recognised) through libwmf's SVG device. False, with
// the reason, when its headers or records are broken or the library cannot play them.
bool WmfToSvg(const QByteArray& bytes, MetafileSvg& result, QString& reason);
