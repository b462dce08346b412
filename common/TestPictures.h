#pragma once

#include <QPixmap>
#include <QWidget>

class QTimer;

// The 48 x 48 icon of a test in both programs' lists of tests.
QPixmap TestIcon();

// The small animation of sheets flying from one folder to another, shown while a container is read or written.
class TFileCopyAnimation : public QWidget
{
public:
    explicit TFileCopyAnimation(QWidget* parent = nullptr);

    void Start();
    void Stop();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_frame = 0;
};
