#pragma once

#include "MetafileSvg.h"

#include <QString>

// An enhanced metafile (its header already recognised) through libemf2svg. False, with the reason,
// when its records are broken or the library cannot convert them.
bool EmfToSvg(const QByteArray& bytes, MetafileSvg& result, QString& reason);
