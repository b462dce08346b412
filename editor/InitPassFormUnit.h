#pragma once

#include "Cp1251.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace editor {

// The access password dialog of the editor's start-up.
class TfPassDialog : public QDialog
{
    Q_OBJECT

public:
    // Takes its own copy of the stored value (GlobalOptions.Password).
    explicit TfPassDialog(QWidget* parent = nullptr);

    // True when access is granted: at once under open access, else once the right password is typed.
    // Wrong ones are told and asked again, without limit; Cancel, Esc or the close box refuse.
    bool CheckAccess();

    void btnOkClick();
    void btnCancelClick();

private:
    QLineEdit* ePass;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    AnsiString m_stored;
};

} // namespace editor
