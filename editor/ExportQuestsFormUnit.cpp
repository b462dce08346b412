#include "ExportQuestsFormUnit.h"

#include "ScreenGeometry.h"
#include "VelmApplication.h"
#include "WindowKeys.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void InitMergeResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(MergeResources);
        return true;
    }();
    Q_UNUSED(done);
}

namespace editor {

TfExportQuests::TfExportQuests(QWidget* owner, std::function<bool(int index)> isQuestionChosen)
    : QDialog(owner), m_isQuestionChosen(std::move(isQuestionChosen)),
      lbHint(new QLabel(
          QStringLiteral("Выделите вопросы, которые Вы хотели бы экспортировать в новый тест и нажмите ОК"), this)),
      lvQuestions(new QListWidget(this)), rgExportParams(new QButtonGroup(this)),
      btnOk(new QPushButton(QStringLiteral("ОК"), this)), btnCancel(new QPushButton(QStringLiteral("Отмена"), this)),
      m_popup(new QMenu(this))
{
    InitMergeResources();
    setObjectName(QStringLiteral("fExportQuests"));
    setWindowTitle(QStringLiteral("Экспорт вопросов в новый тест"));
    resize(541, 302);
    setMinimumWidth(541);

    lbHint->setObjectName(QStringLiteral("lbHint"));
    lbHint->setWordWrap(true);
    lvQuestions->setObjectName(QStringLiteral("lvQuestions"));
    lvQuestions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvQuestions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvQuestions->setIconSize(QSize(16, 16));
    lvQuestions->setUniformItemSizes(true);
    lvQuestions->setTextElideMode(Qt::ElideRight);
    lvQuestions->setContextMenuPolicy(Qt::CustomContextMenu);
    QAction* N1 = m_popup->addAction(QStringLiteral("Выделить все вопросы"));
    N1->setObjectName(QStringLiteral("N1"));

    auto* group = new QGroupBox(QStringLiteral("Параметры экспорта"), this);
    group->setObjectName(QStringLiteral("rgExportParams"));
    auto* copy = new QRadioButton(QStringLiteral("Скопировать вопросы"), group);
    auto* move = new QRadioButton(QStringLiteral("Переместить вопросы"), group);
    copy->setObjectName(QStringLiteral("rbCopy"));
    move->setObjectName(QStringLiteral("rbMove"));
    rgExportParams->addButton(copy, emCopy);
    rgExportParams->addButton(move, emMove);
    copy->setChecked(true);
    auto* options = new QHBoxLayout(group);
    options->addWidget(copy);
    options->addWidget(move);
    options->addStretch();

    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* button : {btnOk, btnCancel}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(90);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbHint);
    layout->addWidget(lvQuestions, 1);
    layout->addWidget(group);
    layout->addLayout(buttons);

    ConnectGuarded(btnOk, &QPushButton::clicked, this, &TfExportQuests::btnOkClick);
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, &TfExportQuests::btnCancelClick);
    ConnectGuarded(lvQuestions, &QListWidget::itemDoubleClicked, this, &TfExportQuests::lvQuestionsDblClick);
    ConnectGuarded(N1, &QAction::triggered, this, &TfExportQuests::N1Click);
    ConnectGuarded(lvQuestions, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& at) { m_popup->popup(lvQuestions->viewport()->mapToGlobal(at)); });
    HandleWindowKeys(this, GuardedKeys([this](const QKeyEvent& key) {
                         // A message box or menu over this window takes its own keys.
                         if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
                             return false;
                         return FormKeyDown(key.key());
                     }));
}

void TfExportQuests::SetTest(const TTest& test)
{
    m_test = test;
    lvQuestions->clear();
    const QIcon question(QStringLiteral(":/merge/copy"));
    for (int i = 0; i < m_test.Questions.size(); ++i) {
        if (m_isQuestionChosen && m_isQuestionChosen(i))
            continue;
        const QString text = FromCp1251(m_test.Questions.at(i).Question);
        auto* row = new QListWidgetItem(question, text, lvQuestions);
        row->setData(Qt::UserRole, i);
        row->setToolTip(text);
    }
}

bool TfExportQuests::Execute()
{
    return exec() == QDialog::Accepted;
}

QList<TChosenQuestion> TfExportQuests::ChosenQuestions() const
{
    QList<TChosenQuestion> chosen;
    for (int r = 0; r < lvQuestions->count(); ++r) {
        const QListWidgetItem* row = lvQuestions->item(r);
        if (!row->isSelected())
            continue;
        const int index = row->data(Qt::UserRole).toInt();
        chosen.append({index, m_test.Questions.at(index).Question, ExportMode()});
    }
    return chosen;
}

int TfExportQuests::ExportMode() const
{
    return rgExportParams->checkedId() == emMove ? emMove : emCopy;
}

void TfExportQuests::btnOkClick()
{
    done(lvQuestions->selectedItems().isEmpty() ? QDialog::Rejected : QDialog::Accepted);
}

void TfExportQuests::btnCancelClick()
{
    done(QDialog::Rejected);
}

void TfExportQuests::lvQuestionsDblClick()
{
    btnOkClick();
}

void TfExportQuests::N1Click()
{
    lvQuestions->selectAll();
}

bool TfExportQuests::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btnOkClick();
        return true;
    case Qt::Key_Escape:
        btnCancelClick();
        return true;
    default:
        return false;
    }
}

void TfExportQuests::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    move(ScreenRect().center() - QPoint(width() / 2, height() / 2));
    lvQuestions->setFocus();
}

} // namespace editor
