#include "Metafile.h"

#include "EmfToSvg.h"
#include "MetafileBytes.h"
#include "WmfToSvg.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 EmrHeader = 1;
constexpr quint32 EmfSignature = 0x464D4520; // " EMF"
constexpr qsizetype EmfHeaderSize = 88;
constexpr quint32 PlaceableKey = 0x9AC6CDD7;
constexpr qsizetype PlaceableSize = 22;

bool Fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

QSize CappedPixelSize(double width, double height)
{
    const double longer = std::max(width, height);
    if (longer > MaxMetafileSide) {
        const double scale = MaxMetafileSide / longer;
        width *= scale;
        height *= scale;
    }
    return QSize(std::max(1, static_cast<int>(std::lround(width))), std::max(1, static_cast<int>(std::lround(height))));
}

QString DamagedMetafileReason()
{
    return QStringLiteral("метафайл повреждён");
}

QString CutShortMetafileReason()
{
    return QStringLiteral("метафайл обрезан: нет его последней записи");
}

QString MetafileWithoutSizeReason()
{
    return QStringLiteral("в заголовке метафайла нет размеров рисунка");
}

MetafileKind DetectMetafile(const QByteArray& bytes)
{
    if (bytes.size() >= EmfHeaderSize && LeU32(bytes, 0) == EmrHeader && LeU32(bytes, 40) == EmfSignature)
        return MetafileKind::Enhanced;
    if (bytes.size() >= PlaceableSize && LeU32(bytes, 0) == PlaceableKey)
        return MetafileKind::Windows;
    return MetafileKind::None;
}

bool ConvertMetafileToSvg(const QByteArray& bytes, MetafileSvg& result, QString* error)
{
    QString reason;
    bool converted = false;
    switch (DetectMetafile(bytes)) {
    case MetafileKind::Enhanced:
        converted = EmfToSvg(bytes, result, reason);
        break;
    case MetafileKind::Windows:
        converted = WmfToSvg(bytes, result, reason);
        break;
    case MetafileKind::None:
        reason = QStringLiteral("это не метафайл");
        break;
    }
    return converted || Fail(error, reason);
}

bool RenderMetafile(const QByteArray& bytes, QImage& image, QString* error)
{
    MetafileSvg converted;
    if (!ConvertMetafileToSvg(bytes, converted, error))
        return false;
    QSvgRenderer renderer(converted.svg);
    if (!renderer.isValid())
        return Fail(error, QStringLiteral("метафайл не удалось нарисовать"));
    QImage canvas(converted.size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return Fail(error, QStringLiteral("не хватило памяти"));
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(converted.size)));
    painter.end();
    image = std::move(canvas);
    return true;
}
