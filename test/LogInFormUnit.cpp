#include "LogInFormUnit.h"

#include "Cp1251Validator.h"
#include "HelpWindow.h"
#include "MessageBox.h"
#include "TextUtils.h"
#include "VelmApplication.h"
#include "WindowKeys.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiosk {

TfLogIn::TfLogIn(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      eFIO(new QLineEdit(this)), eGroup(new QLineEdit(this)), lbCharHint(new QLabel(this)),
      btnOk(new QPushButton(QStringLiteral("ОК"), this)), btnCancel(new QPushButton(QStringLiteral("Отмена"), this))
{
    setObjectName(QStringLiteral("fLogIn"));
    setWindowTitle(QStringLiteral("Регистрация"));
    eFIO->setObjectName(QStringLiteral("eFIO"));
    eGroup->setObjectName(QStringLiteral("eGroup"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    lbCharHint->setObjectName(QStringLiteral("lbCharHint"));
    QPalette hintColour = lbCharHint->palette();
    hintColour.setColor(QPalette::WindowText, QColor(0x8B, 0x00, 0x00));
    lbCharHint->setPalette(hintColour);
    QSizePolicy keepPlace = lbCharHint->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true); // the window keeps its size when the hint comes and goes
    lbCharHint->setSizePolicy(keepPlace);
    lbCharHint->hide();
    for (QLineEdit* edit : {eFIO, eGroup}) {
        auto* validator = new TCp1251Validator(edit);
        edit->setValidator(validator);
        edit->setMinimumWidth(300);
        connect(validator, &TCp1251Validator::Refused, this, &TfLogIn::showCharHint);
        // The next change that refuses nothing takes the hint away.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (!m_refusedNow)
                lbCharHint->hide();
            m_refusedNow = false;
        });
    }
    for (QPushButton* button : {btnOk, btnCancel}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(100);
    }
    ConnectGuarded(btnOk, &QPushButton::clicked, this, &TfLogIn::btnOkClick);
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, &TfLogIn::btnCancelClick);

    auto* hint = new QLabel(QStringLiteral("Введите свои фамилию, имя, отчество и группу."), this);
    hint->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ФИО:"), eFIO);
    form->addRow(QStringLiteral("Группа:"), eGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addWidget(lbCharHint);
    layout->addLayout(buttons);
    HandleWindowKeys(this, GuardedKeys([this](const QKeyEvent& key) {
                         switch (key.key()) {
                         case Qt::Key_F1:
                             ShowHelpTopic(this, QStringLiteral("ID008"));
                             return true;
                         case Qt::Key_Escape:
                             btnCancelClick();
                             return true;
                         case Qt::Key_Return:
                         case Qt::Key_Enter:
                             btnOkClick();
                             return true;
                         default:
                             return false;
                         }
                     }));
}

bool TfLogIn::Execute(const AnsiString& name, const AnsiString& group)
{
    eFIO->setText(FromCp1251(name));
    eGroup->setText(FromCp1251(group));
    eFIO->setFocus();
    eFIO->selectAll();
    return exec() == QDialog::Accepted;
}

void TfLogIn::btnOkClick()
{
    const AnsiString fio = ToCp1251(eFIO->text());
    const AnsiString group = ToCp1251(eGroup->text());
    if (CollapseBlanks(fio).isEmpty()) {
        ShowMessageBox(this, QStringLiteral("Введите ФИО!"), QStringLiteral("Ошибка!"), MsgIcon::Error, MsgOk);
        eFIO->setFocus();
        return;
    }
    if (CollapseBlanks(group).isEmpty()) {
        ShowMessageBox(this, QStringLiteral("Введите группу!"), QStringLiteral("Ошибка!"), MsgIcon::Error, MsgOk);
        eGroup->setFocus();
        return;
    }
    m_fio = fio;
    m_group = group;
    accept();
}

void TfLogIn::showCharHint(const QString& characters)
{
    m_refusedNow = true;
    lbCharHint->setText(QStringLiteral("Символ «%1» использовать нельзя").arg(characters));
    lbCharHint->show();
}

void TfLogIn::btnCancelClick()
{
    reject();
}

} // namespace kiosk
