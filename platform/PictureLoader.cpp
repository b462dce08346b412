#include "PictureLoader.h"

#include <QImageReader>

bool LoadPicture(const QString& path, QImage& image, QString* error)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage loaded = reader.read();
    if (loaded.isNull()) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    image = std::move(loaded);
    return true;
}
