#pragma once

#include <QImage>
#include <QString>

// The one picture loader of both programs: BMP, ICO, JPEG, GIF (its first frame) and PNG through Qt's
// image readers; placeable WMF and EMF metafiles drawn on a transparent image at their own size (96 pixels
// per inch, the longer side at most MaxMetafileSide). The format is told by the file's content, not by its
// name. False, with a readable reason naming the file, for a file that cannot be read as a picture; the
// image is then left as it was.
bool LoadPicture(const QString& path, QImage& image, QString* error = nullptr);
