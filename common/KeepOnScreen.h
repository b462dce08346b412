#pragma once

#include <QObject>

class QWidget;

// While the full-screen background of a program is shown, no window of the program may leave the screen:
// a window manager may minimise any of them, and a minimised dialog would leave only the black background,
// with nothing to click. Every window minimised comes back at once; the background to full screen.
// Nor does a window take a size its frame does not offer: one without a maximise button that the window
// manager maximises anyway (openbox offers minimise and maximise on every resizable window, whatever the
// window asks for) goes back to its own size.
class TKeepOnScreen : public QObject
{
public:
    // Without a background (the editor's installation step) every window of the program is kept so; the
    // keeper then belongs to the caller.
    explicit TKeepOnScreen(QWidget* background);
    ~TKeepOnScreen() override;

    // Moves a window that is not maximised whole onto the screen it opens on, cut to the screen where it is
    // larger. Before the window manager has framed it, its frame is taken to be its inside.
    static void BringOntoScreen(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore(QWidget* window);

    QWidget* m_background;
};
