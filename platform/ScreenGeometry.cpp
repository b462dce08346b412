#include "ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QSize& screenOverride()
{
    static QSize size;
    return size;
}

} // namespace

QRect ScreenRect()
{
    if (!screenOverride().isEmpty())
        return QRect(QPoint(0, 0), screenOverride());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return QRect(0, 0, 1024, 768);
}

void SetScreenSize(const QSize& size)
{
    screenOverride() = size;
}
