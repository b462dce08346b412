#include "AnsMemo.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

namespace kiosk {

namespace {

// A light gray keeps the blue text readable.
const QColor kHoverBase(0xC0, 0xC0, 0xC0);

} // namespace

TAnsMemo::TAnsMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Clicks choose the row; they neither select text nor take the focus from the window's keys.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    SetHighlighted(false);
}

void TAnsMemo::SetHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    QPalette colours = palette();
    const QPalette standard = QApplication::palette(this);
    colours.setColor(QPalette::Base, highlighted ? kHoverBase : standard.color(QPalette::Base));
    colours.setColor(QPalette::Text, highlighted ? QColor(Qt::blue) : QColor(Qt::black));
    setPalette(colours);
}

void TAnsMemo::enterEvent(QEnterEvent* event)
{
    QPlainTextEdit::enterEvent(event);
    emit MouseEntered(this);
}

void TAnsMemo::leaveEvent(QEvent* event)
{
    QPlainTextEdit::leaveEvent(event);
    m_pressed = false;
    emit MouseLeft(this);
}

void TAnsMemo::mouseMoveEvent(QMouseEvent* event)
{
    QPointer<TAnsMemo> self(this);
    emit MouseMoved(this, event->modifiers());
    if (self)
        QPlainTextEdit::mouseMoveEvent(event);
}

void TAnsMemo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QPlainTextEdit::mousePressEvent(event);
}

void TAnsMemo::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click =
        event->button() == Qt::LeftButton && m_pressed && viewport()->rect().contains(event->position().toPoint());
    m_pressed = false;
    QPlainTextEdit::mouseReleaseEvent(event);
    // Last, since the click may end the question and the rows with it.
    if (click)
        emit Clicked(this);
}

} // namespace kiosk
