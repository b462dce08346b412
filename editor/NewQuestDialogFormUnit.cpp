#include "NewQuestDialogFormUnit.h"

#include "AnswersFrameUnit.h"
#include "HelpWindow.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QStatusBar>

namespace editor {

TfNewQuestDialog::TfNewQuestDialog(QWidget* parent)
    : TQuestionDialogBase(
          parent, {.memoHint = QStringLiteral("В это окно воодится вопрос"),
                   .memoHeight = 108,
                   .imageHint = QStringLiteral("Рисунок к вопросу"),
                   .imageBoxHint = {},
                   .openHint = QStringLiteral("Добавление нового рисунка"),
                   .typeHint = QStringLiteral("Подрбнее о типах вопросов смотри в справке"),
                   .priorityBoxName = QStringLiteral("GroupBox5"),
                   .priorityHint = QStringLiteral("Приоритет вопроса увеличивает удельное значение баллов :-)"),
                   .trackHint = QStringLiteral("Приоритет вопроса увеличивает удельное значение баллов :-)"),
                   .answersBoxName = QStringLiteral("GroupBox1"),
                   .answersHint = QStringLiteral("Варианты ответов на вопрос"),
                   .answersWidth = 334,
                   .priorX = 188,
                   .countHint = QStringLiteral("Укажите количество ответов (пустые строки будут игнорироваться)"),
                   .countMin = 2,
                   .timeStart = 120,
                   .saveHint = QStringLiteral("Закрытие окна и сохранение нового вопроса"),
                   .cancelHint = QStringLiteral("Закрытие окна без каких-либо изменений")})
{
    setObjectName(QStringLiteral("fNewQuestDialog"));
    setWindowTitle(QStringLiteral("Добавление нового вопроса"));
    buildLayout();
    setMinimumSize(585, 341);
    resize(668, 449);
}

QString& TfNewQuestDialog::LastPictureFolder()
{
    static QString folder = QStringLiteral("c:\\");
    return folder;
}

void TfNewQuestDialog::buildLayout()
{
    auto* label2 = new QLabel(QStringLiteral("Введите вопрос* :"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(label2);
    left->addWidget(mmoCurQuestion);
    left->addWidget(pictureArea(), 1);

    auto* rightColumn = new QWidget(this);
    rightColumn->setFixedWidth(334);
    auto* right = new QVBoxLayout(rightColumn);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(4);
    right->addWidget(answersBox(), 1);
    right->addWidget(timeLimitBox());
    right->addWidget(rgrType);
    right->addWidget(priorityBox());
    right->addWidget(saveCancelRow());

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(rightColumn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(columns, 1);
    layout->addWidget(StatusBar);

    QList<QWidget*> chain{mmoCurQuestion, btnOpenBmp, btnDelBmp, udCount, cbTimeLimit, tbTimeLimit};
    for (QAbstractButton* type : rgrType->Buttons())
        chain.append(type);
    chain << trbPriority << btnSave << btnCancel;
    setTabChain(chain, btnDelBmp);
}

bool TfNewQuestDialog::EditNewQuestion()
{
    CountUpdating = false;
    setQuestionText(NewQuestion.Question);

    if (NewQuestion.Picture.isEmpty()) {
        btnDelBmp->setEnabled(false);
        setImageInfo(QStringLiteral("Нет рисунка..."));
        showPicture(false);
    } else if (loadPicture(FromCp1251(NewQuestion.Picture))) {
        setImageInfo(QString());
        showPicture(true);
        btnDelBmp->setEnabled(true);
    } else {
        setImageInfo(QStringLiteral("Не удалось загрузить рисунок\r\n") + FromCp1251(NewQuestion.Picture));
        showPicture(false);
        btnDelBmp->setEnabled(false);
    }

    rgrType->SetItemIndex(NewQuestion.Kind);
    trbPriority->setValue(std::clamp<int>(NewQuestion.Priority, 1, 10));
    trbPriorityChange();
    {
        const QSignalBlocker quiet(cbTimeLimit);
        cbTimeLimit->setChecked(NewQuestion.TimeLimit > 0);
    }
    if (cbTimeLimit->isChecked()) {
        tbTimeLimit->setValue(NewQuestion.TimeLimit);
        tbTimeLimitChange();
    }
    tbTimeLimit->setEnabled(cbTimeLimit->isChecked());
    lbTimeLimit->setEnabled(cbTimeLimit->isChecked());

    fAnswers->ClearRows();
    if (!NewQuestion.Answers.isEmpty()) {
        fAnswers->LoadAnswers(NewQuestion.Answers);
        setCount(fAnswers->RowCount());
    } else {
        setCount(5);
        eCountChange();
    }
    rgrTypeClick();

    if (exec() != QDialog::Accepted)
        return false;
    NewQuestion.Question = questionText();
    NewQuestion.Priority = static_cast<qint16>(trbPriority->value());
    NewQuestion.Kind = static_cast<quint8>(rgrType->ItemIndex());
    NewQuestion.TimeLimit = cbTimeLimit->isChecked() ? tbTimeLimit->value() : -1;
    NewQuestion.Answers = fAnswers->ReadAnswers();
    return true;
}

void TfNewQuestDialog::showEvent(QShowEvent* event)
{
    TQuestionDialogBase::showEvent(event);
    if (!event->spontaneous())
        mmoCurQuestion->setFocus();
}

void TfNewQuestDialog::btnSaveClick()
{
    if (ValidateQuestion())
        accept();
}

void TfNewQuestDialog::btnCancelClick()
{
    if (confirmCancel())
        reject();
}

void TfNewQuestDialog::imgQuestClick()
{
    const QString path = askPicture(LastPictureFolder());
    if (path.isEmpty())
        return;
    LastPictureFolder() = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    // The model holds 1251 paths: a name that 1251 cannot spell could not be found again.
    if (FitsCp1251(path) && loadPicture(path)) {
        NewQuestion.Picture = ToCp1251(path);
        setImageInfo(QString());
        btnDelBmp->setEnabled(true);
        showPicture(true);
    } else {
        NewQuestion.Picture.clear();
        setImageInfo(QStringLiteral("НЕ удалось загрузить\r\n") + path);
        btnDelBmp->setEnabled(false);
        showPicture(false);
    }
}

void TfNewQuestDialog::btnDelBmpClick()
{
    NewQuestion.Picture.clear();
    showPicture(false);
    btnDelBmp->setEnabled(false);
}

bool TfNewQuestDialog::FormKeyDown(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Escape:
        btnCancelClick();
        return true;
    case Qt::Key_F2:
        btnSaveClick();
        return true;
    case Qt::Key_F1:
        ShowHelpTopic(this, QStringLiteral("10"));
        return true;
    default:
        return false;
    }
}

} // namespace editor
