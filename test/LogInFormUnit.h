#pragma once

#include "Cp1251.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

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
    QLineEdit* eFIO;
    QLineEdit* eGroup;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    AnsiString m_fio;
    AnsiString m_group;
};
