#pragma once

#include "Cp1251.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kiosk {

// The login window: the examinee's full name and group.
class TfLogIn : public QDialog
{
    Q_OBJECT

public:
    explicit TfLogIn(QWidget* parent = nullptr);

    // Shows the given name and group; true when the examinee confirmed. The entered texts are kept as typed.
    bool Execute(const AnsiString& name, const AnsiString& group);
    AnsiString EnteredFIO() const { return m_fio; }
    AnsiString EnteredGroup() const { return m_group; }

    void btnOkClick();
    void btnCancelClick();

private:
    // A character that code page 1251 cannot hold was left out: a line under the fields says so.
    void showCharHint(const QString& characters);

    QLineEdit* eFIO;
    QLineEdit* eGroup;
    QLabel* lbCharHint;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    AnsiString m_fio;
    AnsiString m_group;
    bool m_refusedNow = false;
};

} // namespace kiosk
