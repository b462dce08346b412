#pragma once

#include <QApplication>
#include <QTimer>

#include <deque>
#include <functional>

// The modal window on top, if it is a Window.
template <class Window>
Window* modal()
{
    return qobject_cast<Window*>(QApplication::activeModalWidget());
}

// Runs queued steps whenever the program waits in a modal window; a step returns true once it is done.
// Steps are queued before the call that blocks in the window's exec(), and find the window with modal<>().
class ModalDriver
{
public:
    using Step = std::function<bool()>;

    ModalDriver();

    void add(Step step);
    bool finished() const;

private:
    void tick();

    QTimer m_timer;
    std::deque<Step> m_steps;
    bool m_busy = false;
};
