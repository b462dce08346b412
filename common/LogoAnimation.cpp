#include "LogoAnimation.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>
#include <numbers>

TLogoAnimation::TLogoAnimation(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("anLogo"));
    setFixedSize(180, 68);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, &TLogoAnimation::NextFrame);
}

void TLogoAnimation::Start()
{
    m_frame = 1;
    m_timer->start();
    update();
}

void TLogoAnimation::Stop()
{
    m_timer->stop();
}

bool TLogoAnimation::IsPlaying() const
{
    return m_timer->isActive();
}

void TLogoAnimation::NextFrame()
{
    m_frame = m_frame % FrameCount + 1;
    update();
}

void TLogoAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::black);

    // A ring of twelve dots turns once in 24 frames, the brightest one leading.
    const QPointF centre(34, 34);
    const qreal phase = (m_frame - 1) * 2 * std::numbers::pi / FrameCount;
    for (int i = 0; i < 12; ++i) {
        const qreal angle = phase + i * 2 * std::numbers::pi / 12;
        const QPointF dot = centre + QPointF(std::cos(angle), std::sin(angle)) * 22;
        const int light = 60 + 195 * i / 11;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(light / 4, light * 3 / 4, light));
        p.drawEllipse(dot, 3.2, 3.2);
    }

    // The name, with a glint sweeping across it.
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(30);
    font.setBold(true);
    font.setItalic(true);
    const QRectF textRect(64, 10, 112, 48);
    const qreal sweep = -40 + (m_frame - 1) * 200.0 / (FrameCount - 1);
    QLinearGradient glint(textRect.left() + sweep - 20, 0, textRect.left() + sweep + 20, 0);
    glint.setColorAt(0, QColor(0x2A, 0x7F, 0xD4));
    glint.setColorAt(0.5, Qt::white);
    glint.setColorAt(1, QColor(0x2A, 0x7F, 0xD4));
    QPainterPath text;
    text.addText(textRect.left(), textRect.bottom() - 12, font, QStringLiteral("ВЕЛМ"));
    p.setPen(Qt::NoPen);
    p.setBrush(glint);
    p.drawPath(text);
}
