#pragma once

#include <QImage>
#include <QString>

// The one picture loader of both programs: BMP, ICO, JPEG, GIF and PNG through Qt's image readers,
// EMF and WMF metafiles drawn to an image at their own size. False, with a readable reason, for a file
// that cannot be read as a picture.
bool LoadPicture(const QString& path, QImage& image, QString* error = nullptr);
