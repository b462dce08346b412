#include "FloatingForm.h"

#include "HelpWindow.h"
#include "ScreenGeometry.h"
#include "VelmApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace kiosk {

namespace {

int& glidePause()
{
    static int pause = 5;
    return pause;
}

// One glide step's pause; events keep being handled meanwhile, so timers, clicks and keys are not held up.
void pauseGlide()
{
    const int pause = glidePause();
    if (pause <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(pause, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void SetGlidePause(int ms)
{
    glidePause() = ms;
}

int GlidePause()
{
    return glidePause();
}

TFloatingForm::TFloatingForm(QWidget* runWindow, Qt::WindowFlags flags, FloatingLayout::TSide side,
                             const QString& helpTopic)
    : QWidget(runWindow, flags), m_runWindow(runWindow), m_side(side), m_helpTopic(helpTopic)
{
    if (runWindow) {
        // QWidget announces its end before it deletes its children.
        connect(runWindow, &QObject::destroyed, this, [this] {
            m_runWindow = nullptr;
            setParent(nullptr, windowFlags());
        });
    }
}

TFloatingForm::~TFloatingForm()
{
    qApp->removeEventFilter(this);
}

void TFloatingForm::SlideIn()
{
    const int glide = ++m_glide;
    m_canClose = false;
    m_inPlace = false;
    if (!m_watchingKeys) {
        // Watched from the first show on: a window gets no keys before, and is complete by then.
        qApp->installEventFilter(this);
        m_watchingKeys = true;
    }
    const QRect screen = ScreenRect();
    const QList<int> lefts =
        FloatingLayout::SlideInPath(m_side, frameGeometry().width(), screen.left(), screen.width(), m_step);
    const QPoint start(lefts.first(), m_top);
    move(start);
    show();
    QPointer<TFloatingForm> self(this);
    QCoreApplication::processEvents();
    if (!self || m_glide != glide)
        return;
    // A window system that adds a frame on showing may shift the window by it.
    if (pos() != start)
        move(start);
    shownOffScreen();
    if (glideThrough(lefts.mid(1), glide))
        m_inPlace = true;
}

void TFloatingForm::SlideOut()
{
    const int glide = ++m_glide;
    m_canClose = true;
    m_inPlace = false;
    slidingOut();
    if (isVisible()) {
        const QRect screen = ScreenRect();
        if (!glideThrough(FloatingLayout::SlideOutPath(m_side, x(), frameGeometry().width(), screen.left(),
                                                       screen.width(), m_step),
                          glide))
            return;
    }
    close();
}

bool TFloatingForm::glideThrough(const QList<int>& lefts, int glide)
{
    QPointer<TFloatingForm> self(this);
    for (const int left : lefts) {
        move(left, m_top);
        pauseGlide();
        if (!self || m_glide != glide)
            return false;
    }
    return true;
}

void TFloatingForm::placeWindow(int left, int top)
{
    m_top = top;
    move(left, top);
}

void TFloatingForm::raiseCancel()
{
    TFloatingView& v = view();
    if (v.OnCancelRequested)
        v.OnCancelRequested();
}

bool TFloatingForm::formKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        raiseCancel();
        return true;
    }
    if (event->key() == Qt::Key_F1 && !m_helpTopic.isEmpty()) {
        ShowHelpTopic(this, m_helpTopic);
        return true;
    }
    return false;
}

bool TFloatingForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    if (static_cast<QWidget*>(watched)->window() != this)
        return false;
    // Esc asks to interrupt the run, which may raise: through the guard, as every handler.
    bool taken = true;
    TVelmApplication::RunGuarded([&] { taken = formKeyDown(static_cast<QKeyEvent*>(event)); });
    return taken;
}

void TFloatingForm::closeEvent(QCloseEvent* event)
{
    if (m_canClose)
        event->accept();
    else
        event->ignore();
}

} // namespace kiosk
