#include "AuthoringResources.h"

#include <QtGlobal>

static void initAuthoringQrc()
{
    Q_INIT_RESOURCE(AuthoringResources);
}

namespace editor {

// The bitmaps live in a static library: their registration has to be pulled in by hand.
void InitAuthoringResources()
{
    static const bool done = [] {
        initAuthoringQrc();
        return true;
    }();
    Q_UNUSED(done);
}

QImage QuestIcon()
{
    InitAuthoringResources();
    return QImage(QStringLiteral(":/bitmaps/QUEST")).convertToFormat(QImage::Format_ARGB32);
}

QImage TintedIcon(const QImage& icon, const QColor& colour)
{
    QImage tinted = icon.convertToFormat(QImage::Format_ARGB32);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb replacement = colour.rgba();
    for (int y = 0; y < tinted.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x)
            if (line[x] == red)
                line[x] = replacement;
    }
    return tinted;
}

} // namespace editor
