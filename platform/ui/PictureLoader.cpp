#include "PictureLoader.h"

#include "Metafile.h"

#include <QFile>
#include <QImageReader>

namespace {

// Metafiles are read whole; anything larger is no question picture.
constexpr qint64 MaxMetafileBytes = 64 * 1024 * 1024;

// The Qt reader for the raster formats the programs accept, chosen by the file's first bytes.
QByteArray RasterFormat(const QByteArray& head)
{
    if (head.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    if (head.startsWith(QByteArrayLiteral("\x00\x00\x01\x00")))
        return QByteArrayLiteral("ico");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QByteArrayLiteral("jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return QByteArrayLiteral("png");
    return {};
}

bool Fail(QString* error, const QString& path, const QString& reason)
{
    if (error)
        *error = QStringLiteral("Не удалось загрузить рисунок %1: %2").arg(path, reason);
    return false;
}

bool LoadMetafile(QFile& file, QImage& image, QString* error)
{
    if (file.size() > MaxMetafileBytes)
        return Fail(error, file.fileName(), QStringLiteral("файл слишком велик"));
    const QByteArray bytes = file.readAll();
    QString reason;
    QImage drawn;
    if (!RenderMetafile(bytes, drawn, &reason))
        return Fail(error, file.fileName(), reason);
    image = std::move(drawn);
    return true;
}

bool LoadRaster(QFile& file, const QByteArray& format, QImage& image, QString* error)
{
    // The first image of the file: the first frame of an animated GIF, the first icon of an ICO.
    QImageReader reader(&file, format);
    QImage loaded = reader.read();
    if (loaded.isNull())
        return Fail(error, file.fileName(), reader.errorString());
    image = std::move(loaded);
    return true;
}

} // namespace

bool LoadPicture(const QString& path, QImage& image, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(error, path, file.errorString());
    // The format is told by the first bytes, whatever the file's extension says.
    const QByteArray head = file.peek(128);
    const QByteArray format = RasterFormat(head);
    if (!format.isEmpty())
        return LoadRaster(file, format, image, error);
    if (DetectMetafile(head) != MetafileKind::None)
        return LoadMetafile(file, image, error);
    return Fail(error, path, QStringLiteral("формат файла не распознан"));
}
