#pragma once

#include <QPlainTextEdit>

// A text field that refuses, with a beep, as they are typed, pasted or composed, the characters code page
// 1251 cannot hold, instead of turning them into something else when the text is stored.
class TCp1251TextEdit : public QPlainTextEdit
{
public:
    explicit TCp1251TextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};
