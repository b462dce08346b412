#include "NewTestCaptionForm.h"

#include "HelpWindow.h"
#include "MessageBox.h"
#include "ScreenGeometry.h"
#include "TestPictures.h"
#include "TextUtils.h"
#include "VelmApplication.h"
#include "WindowKeys.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace editor {

TfNewTestCaption::TfNewTestCaption(QWidget* parent)
    : QDialog(parent), eFileName(new QLineEdit(this)), eCaption(new QLineEdit(this)),
      mmDescription(new QPlainTextEdit(this)), btnCancel(new QPushButton(QStringLiteral("Отменить (Esc)"), this)),
      btnSave(new QPushButton(QStringLiteral("Продолжить (F2)"), this))
{
    setObjectName(QStringLiteral("fNewTestCaption"));
    setWindowTitle(QStringLiteral("Новый тест"));
    eFileName->setObjectName(QStringLiteral("eFileName"));
    eCaption->setObjectName(QStringLiteral("eCaption"));
    mmDescription->setObjectName(QStringLiteral("mmDescription"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    for (QPushButton* button : {btnCancel, btnSave})
        button->setAutoDefault(false);

    auto* group = new QGroupBox(QStringLiteral("Информация о тесте"), this);
    group->setObjectName(QStringLiteral("gbInfo"));
    auto* picture = new QLabel(group);
    picture->setPixmap(TestIcon());
    // Each label above its box: beside it, the box would be too narrow for the preset file name.
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    grid->addWidget(picture, 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("Имя файла теста*"), group), 0, 1, 1, 2);
    grid->addWidget(eFileName, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Заголовок теста*"), group), 2, 1, 1, 2);
    grid->addWidget(eCaption, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Комментарий"), group), 4, 0, 1, 3);
    grid->addWidget(mmDescription, 5, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    grid->addLayout(buttons, 6, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(group);
    setMinimumSize(378, 249);
    resize(378, 249);

    ConnectGuarded(btnSave, &QPushButton::clicked, this, &TfNewTestCaption::btnSaveClick);
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, &TfNewTestCaption::btnCancelClick);
    HandleWindowKeys(this, GuardedKeys([this](const QKeyEvent& key) { return FormKeyDown(key.key()); }));
}

void TfNewTestCaption::SetTitle(const QString& title)
{
    setWindowTitle(title);
}

bool TfNewTestCaption::Execute()
{
    move(ScreenRect().center() - QPoint(width() / 2, height() / 2));
    if (exec() != QDialog::Accepted)
        return false;
    ResultFileName = eFileName->text();
    ResultCaption = ToCp1251(eCaption->text());
    QList<AnsiString> lines;
    for (const QString& line : mmDescription->toPlainText().split(u'\n'))
        lines.append(ToCp1251(line));
    ResultDescription = JoinLines(lines, true);
    return true;
}

void TfNewTestCaption::btnSaveClick()
{
    if (CollapseBlanks(ToCp1251(eFileName->text())).isEmpty()) {
        ShowMessageBox(this, QStringLiteral("Введите имя файла!"), QString(), MsgIcon::None, MsgOk);
        return;
    }
    if (CollapseBlanks(ToCp1251(eCaption->text())).isEmpty()) {
        ShowMessageBox(this, QStringLiteral("Введите название теста!"), QString(), MsgIcon::None, MsgOk);
        return;
    }
    accept();
}

void TfNewTestCaption::btnCancelClick()
{
    reject();
}

bool TfNewTestCaption::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_F1:
        ShowHelpTopic(this, QStringLiteral("10"));
        return true;
    case Qt::Key_F2:
        btnSaveClick();
        return true;
    case Qt::Key_Escape:
        btnCancelClick();
        return true;
    default:
        return false;
    }
}

} // namespace editor
