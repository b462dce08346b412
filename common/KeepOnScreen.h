#pragma once

#include <QObject>

class QWidget;

// While the full-screen background of a program is shown, no window of the program may leave the screen:
// a window manager may minimise any of them, and a minimised dialog would leave only the black background,
// with nothing to click. Every window minimised comes back at once; the background to full screen.
class TKeepOnScreen : public QObject
{
public:
    explicit TKeepOnScreen(QWidget* background);
    ~TKeepOnScreen() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore(QWidget* window);

    QWidget* m_background;
};
