#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

class QMessageBox;
class QWidget;

// A key pressed in a window as the window system delivers it: to the window's focus widget, through the
// shortcut map and every event filter on the way. A key for a window that a modal window blocks is lost,
// as on a real screen.
void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Characters typed into a window the same way, one at a time (Cyrillic included).
void TypeInWindow(QWidget* window, const QString& text);

// Lets events be processed until the condition holds; false when it still does not after the limit. (The
// QTRY_ macros of QtTest report to QtTest alone, not to the test runner.)
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 2000);

// A window the window manager keeps above its owner (a transient dialog or tool window) whose frame offers no
// minimise button, and a maximise button only where asked.
void ExpectOwnedAndNotMinimisable(const QWidget* window, const QWidget* owner, bool maximise = false);

// The real message box up now (see MessageScript::showRealBoxes), or null.
QMessageBox* ShownBox();

// Steps run one after another from inside whatever modal loop the program waits in; a step returns true
// once it is done. When steps are still waiting, or a modal window is still up, once the time limit has
// passed since the steps were made, the test fails and every modal window is closed so that the blocking
// call returns.
class WindowSteps
{
public:
    using Step = std::function<bool()>;

    explicit WindowSteps(int limitMs = 10000);
    ~WindowSteps();
    WindowSteps(const WindowSteps&) = delete;
    WindowSteps& operator=(const WindowSteps&) = delete;

    void add(const QString& what, Step step);
    bool finished() const { return m_steps.empty(); }

private:
    struct Named
    {
        QString what;
        Step step;
    };
    void tick();
    bool stepAtWork() const;
    void unwind();

    QTimer m_timer;
    QElapsedTimer m_clock;
    std::deque<Named> m_steps;
    std::vector<QPointer<QWidget>> m_running; // the modal window as each running step began

    int m_limitMs;
    bool m_unwinding = false;
    bool m_failed = false;
    bool m_pending = false;
};
