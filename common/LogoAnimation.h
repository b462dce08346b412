#pragma once

#include <QWidget>

class QTimer;

// The logo animation of both background windows: 180 x 68, frames 1 to 24 in a loop.
class TLogoAnimation : public QWidget
{
public:
    static constexpr int FrameCount = 24;

    explicit TLogoAnimation(QWidget* parent = nullptr);

    void Start();
    void Stop();
    bool IsPlaying() const;
    int Frame() const { return m_frame; } // 1 to FrameCount

    // Shows the next frame; the timer calls it.
    void NextFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_frame = 1;
};
