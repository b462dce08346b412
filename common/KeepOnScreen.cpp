#include "KeepOnScreen.h"

#include "ScreenGeometry.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TKeepOnScreen::TKeepOnScreen(QWidget* background) : QObject(background), m_background(background)
{
    qApp->installEventFilter(this);
}

TKeepOnScreen::~TKeepOnScreen()
{
    qApp->removeEventFilter(this);
}

bool TKeepOnScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            QTimer::singleShot(0, window, [this, window] { restore(window); });
    }
    return QObject::eventFilter(watched, event);
}

void TKeepOnScreen::restore(QWidget* window)
{
    if (m_background && !m_background->isVisible())
        return;
    if (window == m_background) {
        if (window->windowState() & Qt::WindowMinimized)
            m_background->setWindowState(Qt::WindowFullScreen);
        return;
    }
    Qt::WindowStates state = window->windowState();
    if (!(window->windowFlags() & Qt::WindowMaximizeButtonHint))
        state &= ~Qt::WindowMaximized;
    const bool minimised = state & Qt::WindowMinimized;
    state &= ~Qt::WindowMinimized;
    if (state == window->windowState())
        return;
    window->setWindowState(state);
    if (minimised && window->isVisible())
        window->raise();
}

void TKeepOnScreen::BringOntoScreen(QWidget* window)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect frame = window->frameGeometry();
    const QRect fitted = RectOnScreen(frame, WindowArea(frame));
    if (fitted.size() != frame.size())
        window->resize(window->size() - (frame.size() - fitted.size()));
    if (fitted.topLeft() != frame.topLeft())
        window->move(fitted.topLeft());
}
