#pragma once

#include "Cp1251.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace editor {

// The new test dialog: file name, caption and description of a new container. The caller presets the
// boxes, runs Execute and reads the results.
class TfNewTestCaption : public QDialog
{
    Q_OBJECT

public:
    explicit TfNewTestCaption(QWidget* parent = nullptr);

    void SetTitle(const QString& title);

    // Modal; true when confirmed, and then the three results are set.
    bool Execute();

    QLineEdit* eFileName;
    QLineEdit* eCaption;
    QPlainTextEdit* mmDescription;

    // The file name and the caption as typed; the description's lines joined with single blanks.
    QString ResultFileName;
    AnsiString ResultCaption;
    AnsiString ResultDescription;

    void btnSaveClick();
    void btnCancelClick();

private:
    bool FormKeyDown(int key);

    QPushButton* btnCancel;
    QPushButton* btnSave;
};

} // namespace editor
