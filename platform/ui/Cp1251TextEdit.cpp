#include "Cp1251TextEdit.h"

#include "Cp1251.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

void TCp1251TextEdit::keyPressEvent(QKeyEvent* event)
{
    if (!event->text().isEmpty() && !FitsCp1251(event->text())) {
        QApplication::beep();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TCp1251TextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    bool refused = false;
    const QString commit = KeptInCp1251(event->commitString(), &refused);
    if (!refused) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QApplication::beep();
    QInputMethodEvent kept(event->preeditString(), event->attributes());
    kept.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&kept);
}

void TCp1251TextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText())
        return;
    bool refused = false;
    const QString text = KeptInCp1251(source->text(), &refused);
    if (refused)
        QApplication::beep();
    insertPlainText(text);
}
