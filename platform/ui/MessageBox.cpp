#include "MessageBox.h"

#include "ScreenGeometry.h"

#include <QEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

#include <deque>

namespace {

QString& defaultCaption()
{
    static QString caption;
    return caption;
}

struct ScriptState
{
    bool active = false;
    bool real = false;
    std::deque<std::function<MsgButton(const MessageScript::Shown&)>> answers;
    QList<MessageScript::Shown> shown;
};

ScriptState& script()
{
    static ScriptState state;
    return state;
}

MsgButton firstButton(MsgButtons buttons)
{
    for (const MsgButton b : {MsgOk, MsgYes, MsgNo, MsgCancel})
        if (buttons & b)
            return b;
    return MsgOk;
}

MsgButton defaultOf(MsgButtons buttons, MsgButton wanted)
{
    return (buttons & wanted) ? wanted : firstButton(buttons);
}

QMessageBox::Icon toQtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A box stands in the middle of the screen, as the system's boxes do, even when its owner is a thin bar. It
// is wide enough for its whole caption: QMessageBox leaves room for a bare title, and a window manager elides
// a caption that does not fit beside its frame buttons.
class CentredBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        widenForCaption();
        move(ScreenRect().center() - QPoint(width() / 2, height() / 2));
    }

    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);
        // QMessageBox fixes its size again on every layout request.
        if (event->type() == QEvent::LayoutRequest && isVisible())
            widenForCaption();
        return handled;
    }

private:
    void widenForCaption()
    {
        const int wanted = std::min(CaptionWidth(this, windowTitle()), ScreenRect().width());
        if (width() >= wanted)
            return;
        const int height =
            layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(wanted) : this->height();
        setFixedSize(wanted, height);
    }
};

MsgButton showReal(QWidget* owner, const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons,
                   MsgButton defaultButton)
{
    CentredBox box(toQtIcon(icon), caption, text, QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("MessageBox"));
    struct Choice
    {
        MsgButton button;
        const char16_t* caption;
        QMessageBox::ButtonRole role;
    };
    const Choice choices[] = {
        {MsgOk, u"ОК", QMessageBox::AcceptRole},
        {MsgYes, u"Да", QMessageBox::YesRole},
        {MsgNo, u"Нет", QMessageBox::NoRole},
        {MsgCancel, u"Отмена", QMessageBox::RejectRole},
    };
    QList<QPair<QAbstractButton*, MsgButton>> made;
    for (const Choice& c : choices) {
        if (!(buttons & c.button))
            continue;
        QPushButton* b = box.addButton(QString::fromUtf16(c.caption), c.role);
        made.append({b, c.button});
        if (c.button == defaultButton)
            box.setDefaultButton(b);
    }
    if (made.isEmpty())
        made.append({box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole), MsgOk});
    // Esc picks Cancel, else No, as the system's boxes do.
    for (const MsgButton escape : {MsgCancel, MsgNo})
        for (const auto& [widget, button] : made)
            if (button == escape && !box.escapeButton())
                box.setEscapeButton(widget);
    box.exec();
    for (const auto& [widget, button] : made)
        if (box.clickedButton() == widget)
            return button;
    return (buttons & MsgCancel) ? MsgCancel : firstButton(buttons);
}

} // namespace

void SetMessageBoxTitle(const QString& title)
{
    defaultCaption() = title;
}

MsgButton ShowMessageBox(QWidget* owner, const QString& text, const QString& givenCaption, MsgIcon icon,
                         MsgButtons buttons, MsgButton defaultButton)
{
    const QString caption = givenCaption.isEmpty() ? defaultCaption() : givenCaption;
    defaultButton = defaultOf(buttons, defaultButton);
    ScriptState& state = script();
    if (!state.active)
        return showReal(owner, text, caption, icon, buttons, defaultButton);

    MessageScript::Shown shown{owner, text, caption, icon, buttons, defaultButton, MsgNone};
    if (state.real) {
        // Recorded before it shows, so that a test sees the box while it is up.
        state.shown.append(shown);
        const qsizetype at = state.shown.size() - 1;
        const MsgButton pressed = showReal(owner, text, caption, icon, buttons, defaultButton);
        if (at < state.shown.size())
            state.shown[at].answer = pressed;
        return pressed;
    }
    MsgButton answer = defaultButton;
    if (!state.answers.empty()) {
        auto hook = std::move(state.answers.front());
        state.answers.pop_front();
        answer = hook(shown);
    }
    shown.answer = answer;
    state.shown.append(shown);
    return answer;
}

namespace MessageScript {

void begin()
{
    ScriptState& state = script();
    state.active = true;
    state.real = false;
    state.answers.clear();
    state.shown.clear();
}

void end()
{
    ScriptState& state = script();
    state.active = false;
    state.real = false;
    state.answers.clear();
}

bool active()
{
    return script().active;
}

void showRealBoxes(bool on)
{
    script().real = on;
}

void answer(MsgButton button)
{
    script().answers.push_back([button](const Shown&) { return button; });
}

void answerWith(std::function<MsgButton(const Shown&)> hook)
{
    script().answers.push_back(std::move(hook));
}

qsizetype pendingAnswers()
{
    return static_cast<qsizetype>(script().answers.size());
}

QList<Shown> shown()
{
    return script().shown;
}

void clearShown()
{
    script().shown.clear();
}

} // namespace MessageScript
