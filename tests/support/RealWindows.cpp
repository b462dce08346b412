#include "RealWindows.h"

#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    ASSERT_NE(window, nullptr);
    QWindow* handle = window->window()->windowHandle();
    ASSERT_NE(handle, nullptr) << "the window is not shown";
    QTest::keyClick(handle, key, modifiers);
}

void TypeInWindow(QWidget* window, const QString& text)
{
    ASSERT_NE(window, nullptr);
    QWindow* handle = window->window()->windowHandle();
    ASSERT_NE(handle, nullptr) << "the window is not shown";
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

bool WaitUntil(const std::function<bool()>& condition, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(1);
    }
    return true;
}

void ExpectOwnedAndNotMinimisable(const QWidget* window, const QWidget* owner, bool maximise)
{
    ASSERT_NE(window, nullptr);
    const std::string name = window->objectName().toStdString();
    EXPECT_TRUE(window->isWindow()) << name;
    EXPECT_TRUE(window->windowType() == Qt::Dialog || window->windowType() == Qt::Tool) << name;
    ASSERT_NE(window->parentWidget(), nullptr) << name;
    EXPECT_EQ(window->parentWidget()->window(), owner) << name;
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint) << name;
    EXPECT_EQ(bool(window->windowFlags() & Qt::WindowMaximizeButtonHint), maximise) << name;
}

QMessageBox* ShownBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

WindowSteps::WindowSteps(int limitMs) : m_limitMs(limitMs)
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_timer.start(1);
    m_clock.start();
}

WindowSteps::~WindowSteps()
{
    m_timer.stop();
}

void WindowSteps::add(const QString& what, Step step)
{
    m_steps.push_back({what, std::move(step)});
}

void WindowSteps::tick()
{
    if (m_unwinding) {
        unwind();
        return;
    }
    if (!m_failed && m_clock.elapsed() > m_limitMs && (!m_steps.empty() || QApplication::activeModalWidget())) {
        if (m_steps.empty())
            ADD_FAILURE() << "a modal window is still up";
        else
            ADD_FAILURE() << "still waiting for: " << m_steps.front().what.toStdString();
        m_steps.clear();
        m_failed = true;
        m_unwinding = true;
        m_clock.restart();
        MessageScript::showRealBoxes(false);
        return;
    }
    if (m_steps.empty() || m_pending || stepAtWork())
        return;
    // Each step runs from a timer of its own: a key it presses may open a box, whose loop must go on
    // running the next steps (a timer never fires again while its own handler runs).
    m_pending = true;
    QTimer::singleShot(0, &m_timer, [this] {
        m_pending = false;
        if (m_steps.empty() || stepAtWork())
            return;
        Named current = std::move(m_steps.front());
        m_steps.pop_front();
        m_running.push_back(QApplication::activeModalWidget());
        const bool done = current.step();
        m_running.pop_back();
        // A step that is not ready has done nothing, so it goes back to the front.
        if (!done)
            m_steps.push_front(std::move(current));
    });
}

bool WindowSteps::stepAtWork() const
{
    // A running step lets events in while it works; the next step waits, unless the running one now waits
    // in a modal window that it opened.
    return !m_running.empty() && QApplication::activeModalWidget() == m_running.back();
}

void WindowSteps::unwind()
{
    // One modal window at a time: each close lets the call blocked on it return.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        if (modal->isVisible())
            modal->hide();
    }
    if (m_clock.elapsed() > 2000 || !QApplication::activeModalWidget())
        m_unwinding = false;
}
