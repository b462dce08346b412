#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

enum class MsgIcon
{
    None,
    Information,
    Warning,
    Error,
    Question
};

enum MsgButton : int
{
    MsgNone = 0,
    MsgOk = 0x1,
    MsgCancel = 0x2,
    MsgYes = 0x4,
    MsgNo = 0x8
};
using MsgButtons = int;

// Every message box of the suite goes through here: owner, text, caption, icon and buttons in,
// the button pressed out. Esc gives Cancel or No where the box has one. Enter presses the default button:
// the one given, else the first.
MsgButton ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, MsgIcon icon,
                         MsgButtons buttons = MsgOk, MsgButton defaultButton = MsgNone);

// The caption of a box given none: the program's title. Without it the window manager would show the
// executable's name.
void SetMessageBoxTitle(const QString& title);

// Test mode: boxes are not shown; each takes the next scripted answer (or the box's default button when the
// script is empty) and is recorded.
namespace MessageScript {

struct Shown
{
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgNone;
    MsgButton defaultButton = MsgNone; // the button Enter presses
    MsgButton answer = MsgNone;
};

// Starts test mode with an empty script and record (boxes answered from the script).
void begin();
// Leaves test mode.
void end();
bool active();

// While on, boxes are shown for real, still recorded with the button pressed in them: tests that send keys
// to a real box (a scripted box cannot see the key that its owner window would also get).
void showRealBoxes(bool on);

// Queues the answer to the next box.
void answer(MsgButton button);
// Queues a hook run when the next box comes up (it sees the program's state at that moment), then its answer.
void answerWith(std::function<MsgButton(const Shown&)> hook);
qsizetype pendingAnswers();

QList<Shown> shown();
void clearShown();

} // namespace MessageScript
