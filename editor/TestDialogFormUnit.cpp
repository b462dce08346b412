#include "TestDialogFormUnit.h"

#include "AnswersFrameUnit.h"
#include "AuthoringResources.h"
#include "HelpWindow.h"
#include "MessageBox.h"
#include "NewQuestDialogFormUnit.h"
#include "TextUtils.h"
#include "VelmApplication.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>

namespace editor {

namespace {

constexpr int kItemHeight = 34;

// Draws an item of the question list: the icon with its red in the brush colour, then "n. " and the text.
class TQuestionItemDelegate : public QStyledItemDelegate
{
public:
    TQuestionItemDelegate(QObject* parent, QImage icon) : QStyledItemDelegate(parent), m_icon(std::move(icon)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QColor brush = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        painter->save();
        painter->fillRect(option.rect, brush);
        painter->drawImage(option.rect.left() + 2, option.rect.top(), iconIn(brush));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        const QString text = QString::number(index.row() + 1) + QStringLiteral(". ") + index.data().toString();
        const QRect textRect(option.rect.left() + 38, option.rect.top(), option.rect.width() - 38,
                             option.rect.height());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kItemHeight};
    }

private:
    const QImage& iconIn(const QColor& brush) const
    {
        if (brush != m_tinted) {
            m_tinted = brush;
            m_shown = TintedIcon(m_icon, brush);
        }
        return m_shown;
    }

    QImage m_icon;
    mutable QColor m_tinted;
    mutable QImage m_shown;
};

QPushButton* navigationButton(QWidget* parent, const char* name, QStyle::StandardPixmap glyph)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setFixedSize(30, 30);
    return button;
}

} // namespace

TfTestDialog::TfTestDialog(QWidget* parent)
    : TQuestionDialogBase(parent,
                          {.memoHint = QStringLiteral("Текущий вопрос"),
                           .memoHeight = 89,
                           .imageHint = QStringLiteral("Рисунок,относящийся к вопросу"),
                           .imageBoxHint = {},
                           .openHint = QStringLiteral("Открыть рисунок *.bmp"),
                           .typeHint = QStringLiteral("Установка типа вопроса. Подробности см. в Справке"),
                           .priorityBoxName = QStringLiteral("gbPriority"),
                           .priorityHint = QStringLiteral("Приоритет вопроса"),
                           .trackHint = QStringLiteral("Приоритет вопроса"),
                           .answersBoxName = QStringLiteral("gbAnswers"),
                           .answersHint = QStringLiteral("Варианты ответов"),
                           .answersWidth = 384,
                           .priorX = 224,
                           .countHint = QStringLiteral("Число вариантов ответов (пустые строки будут игнорироваться)"),
                           .countMin = 0,
                           .timeStart = 5,
                           .saveHint = QStringLiteral("Закрыть окно с сохранением результата"),
                           .cancelHint = QStringLiteral("Закрыть окно без сохранения")})
{
    InitAuthoringResources();
    setObjectName(QStringLiteral("fTestDialog"));
    setWindowTitle(QStringLiteral("Редактор теста"));
    pnlCount->setObjectName(QStringLiteral("pnlCount"));

    lbQuestions = new QListWidget(this);
    lbQuestions->setObjectName(QStringLiteral("lbQuestions"));
    lbQuestions->setUniformItemSizes(true);
    lbQuestions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbQuestions->setFixedHeight(57);
    lbQuestions->setMinimumWidth(300);
    lbQuestions->setItemDelegate(new TQuestionItemDelegate(lbQuestions, QuestIcon()));
    setHint(lbQuestions, QStringLiteral("Список доступных вопросов"));
    ConnectGuarded(lbQuestions, &QListWidget::currentRowChanged, this, &TfTestDialog::lbQuestionsClick);

    imgComp = new QLabel(this);
    imgComp->setObjectName(QStringLiteral("imgComp"));
    imgComp->setPixmap(QPixmap(QStringLiteral(":/bitmaps/Comp")));
    imgComp->setFixedSize(55, 55);

    btnAdd = new QPushButton(QStringLiteral("Добавить\nвопрос"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    setHint(btnAdd, QStringLiteral("Добавление нового вопроса в конец списка"));
    btnDelete = new QPushButton(QStringLiteral("Удалить \nвопрос"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    setHint(btnDelete, QStringLiteral("Удаление текущего вопроса"));
    btnFirst = navigationButton(this, "btnFirst", QStyle::SP_MediaSkipBackward);
    btnBack = navigationButton(this, "btnBack", QStyle::SP_MediaSeekBackward);
    btnForward = navigationButton(this, "btnForward", QStyle::SP_MediaSeekForward);
    btnLast = navigationButton(this, "btnLast", QStyle::SP_MediaSkipForward);
    setHint(btnFirst, QStringLiteral("Переход к первому вопросу"));
    setHint(btnBack, QStringLiteral("Предыдущий вопрос"));
    setHint(btnForward, QStringLiteral("Следующий вопрос"));
    setHint(btnLast, QStringLiteral("Последний вопрос"));
    for (QPushButton* b : {btnAdd, btnDelete, btnFirst, btnBack, btnForward, btnLast})
        b->setAutoDefault(false);
    ConnectGuarded(btnAdd, &QPushButton::clicked, this, &TfTestDialog::btnAddClick);
    ConnectGuarded(btnDelete, &QPushButton::clicked, this, &TfTestDialog::btnDeleteClick);
    ConnectGuarded(btnFirst, &QPushButton::clicked, this, &TfTestDialog::btnFirstClick);
    ConnectGuarded(btnBack, &QPushButton::clicked, this, &TfTestDialog::btnBackClick);
    ConnectGuarded(btnForward, &QPushButton::clicked, this, &TfTestDialog::btnForwardClick);
    ConnectGuarded(btnLast, &QPushButton::clicked, this, &TfTestDialog::btnLastClick);

    buildLayout();
    setMinimumSize(616, 476);
    resize(723, 525);
}

TfTestDialog::~TfTestDialog() = default;

void TfTestDialog::buildLayout()
{
    auto* label5 = new QLabel(QStringLiteral("Вопросы теста"), this);
    label5->setObjectName(QStringLiteral("Label5"));
    auto* list = new QVBoxLayout;
    list->setSpacing(2);
    list->addWidget(label5);
    list->addWidget(lbQuestions);
    auto* top = new QHBoxLayout;
    top->addLayout(list, 1);
    top->addWidget(imgComp, 0, Qt::AlignTop | Qt::AlignRight);

    auto* label4 = new QLabel(QStringLiteral("Текущий воппрос:"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(label4);
    left->addWidget(mmoCurQuestion);
    left->addWidget(pictureArea(), 1);
    left->addWidget(rgrType);
    left->addWidget(priorityBox());

    auto* groupBox4 = new QGroupBox(QStringLiteral("Добавление и удаление вопросов"), this);
    groupBox4->setObjectName(QStringLiteral("GroupBox4"));
    auto* addDelete = new QHBoxLayout(groupBox4);
    addDelete->setContentsMargins(6, 2, 6, 4);
    addDelete->addWidget(btnAdd);
    addDelete->addWidget(btnDelete);
    auto* gbNavigation = new QGroupBox(QStringLiteral("Навигация по вопросам"), this);
    gbNavigation->setObjectName(QStringLiteral("gbNavigation"));
    auto* navigation = new QHBoxLayout(gbNavigation);
    navigation->setContentsMargins(6, 2, 6, 4);
    for (QPushButton* b : {btnFirst, btnBack, btnForward, btnLast})
        navigation->addWidget(b);
    auto* groups = new QHBoxLayout;
    groups->addWidget(groupBox4, 1);
    groups->addWidget(gbNavigation);

    auto* rightColumn = new QWidget(this);
    rightColumn->setFixedWidth(384);
    auto* right = new QVBoxLayout(rightColumn);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(4);
    right->addWidget(answersBox(), 1);
    right->addLayout(groups);
    right->addWidget(timeLimitBox());
    right->addWidget(saveCancelRow());

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(rightColumn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 0);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addLayout(columns, 1);
    layout->addWidget(StatusBar);

    QList<QWidget*> chain{lbQuestions, mmoCurQuestion, btnOpenBmp, btnDelBmp};
    for (QAbstractButton* type : rgrType->Buttons())
        chain.append(type);
    chain << trbPriority << udCount << btnAdd << btnDelete << btnFirst << btnBack << btnForward << btnLast
          << cbTimeLimit << tbTimeLimit << btnSave << btnCancel;
    setTabChain(chain, trbPriority);
}

QString TfTestDialog::Title() const
{
    return windowTitle();
}

void TfTestDialog::SetTitle(const QString& title)
{
    setWindowTitle(title);
}

bool TfTestDialog::EditTest()
{
    CountUpdating = false;
    btnDelete->setEnabled(false);
    {
        const QSignalBlocker quiet(lbQuestions);
        lbQuestions->clear();
        QStringList texts;
        texts.reserve(m_editedTest.Questions.size());
        for (const TTestQuestion& q : std::as_const(m_editedTest.Questions))
            texts.append(FromCp1251(q.Question));
        lbQuestions->addItems(texts);
        m_currentIndex = -1;
        lbQuestions->setCurrentRow(lbQuestions->count() > 0 ? 0 : -1);
    }
    lbQuestionsClick();
    rgrTypeClick();
    return exec() == QDialog::Accepted;
}

void TfTestDialog::showEvent(QShowEvent* event)
{
    TQuestionDialogBase::showEvent(event);
    if (event->spontaneous())
        return;
    m_currentIndex = -2;
    lbQuestions->setFocus();
    lbQuestionsClick();
}

void TfTestDialog::selectRow(int row)
{
    const QSignalBlocker quiet(lbQuestions);
    lbQuestions->setCurrentRow(row);
}

void TfTestDialog::lbQuestionsClick()
{
    const int selected = lbQuestions->currentRow();
    if (selected == m_currentIndex)
        return;
    if (!ValidateQuestion()) {
        selectRow(m_currentIndex);
        return;
    }
    StoreQuestion(m_currentIndex);
    showSelected(selected);
}

void TfTestDialog::showSelected(int selected)
{
    const int count = lbQuestions->count();
    btnFirst->setEnabled(selected > 0);
    btnBack->setEnabled(selected > 0);
    btnForward->setEnabled(selected >= 0 && selected < count - 1);
    btnLast->setEnabled(selected >= 0 && selected < count - 1);
    btnDelete->setEnabled(selected >= 0);

    if (selected < 0) {
        setEditing(false);
        cbTimeLimit->setChecked(false);
        cbTimeLimit->setEnabled(false);
        m_currentIndex = -1;
        return;
    }
    setEditing(true);
    m_currentIndex = selected;
    loadQuestion(m_editedTest.Questions.at(selected));
}

void TfTestDialog::setEditing(bool enabled)
{
    for (QWidget* w :
         {static_cast<QWidget*>(trbPriority), static_cast<QWidget*>(rgrType), static_cast<QWidget*>(lbVariant),
          static_cast<QWidget*>(lbPrior), static_cast<QWidget*>(btnOpenBmp), static_cast<QWidget*>(btnDelBmp),
          static_cast<QWidget*>(mmoCurQuestion)})
        w->setEnabled(enabled);
    fAnswers->setVisible(enabled);
    pnlCount->setVisible(enabled);
    imgQuest->setVisible(enabled);
    cbTimeLimit->setEnabled(enabled);
}

void TfTestDialog::loadQuestion(const TTestQuestion& question)
{
    setQuestionText(question.Question);

    m_currentPicture = question.Picture;
    if (m_currentPicture.isEmpty()) {
        setImageInfo(QStringLiteral("Вопрос без рисунка..."));
        showPicture(false);
        btnDelBmp->setEnabled(false);
    } else if (loadPicture(FromCp1251(m_currentPicture))) {
        setImageInfo(QString());
        showPicture(true);
        btnDelBmp->setEnabled(true);
    } else {
        // A file that is there but that this loader cannot draw stays with the question: dropping it would
        // lose the teacher's picture on save. Only a missing file is let go, as the container needs the file.
        if (!QFileInfo(FromCp1251(m_currentPicture)).isFile())
            m_currentPicture.clear();
        setImageInfo(QStringLiteral("Ошибка загрузки рисунка \r\n") + FromCp1251(BareFileName(question.Picture)));
        showPicture(false);
        btnDelBmp->setEnabled(!m_currentPicture.isEmpty());
    }

    fAnswers->hide();
    fAnswers->LoadAnswers(question.Answers);
    fAnswers->show();
    setCount(fAnswers->RowCount());

    rgrType->SetItemIndex(question.Kind);
    trbPriority->setValue(question.Priority);
    {
        const QSignalBlocker quiet(cbTimeLimit);
        cbTimeLimit->setChecked(question.TimeLimit >= 0);
    }
    if (cbTimeLimit->isChecked()) {
        tbTimeLimit->setValue(std::clamp<qint32>(question.TimeLimit, 5, 600));
        tbTimeLimitChange();
    }
    rgrTypeClick();
    trbPriorityChange();
    tbTimeLimit->setEnabled(cbTimeLimit->isChecked());
    lbTimeLimit->setEnabled(cbTimeLimit->isChecked());
}

void TfTestDialog::StoreQuestion(int index)
{
    if (m_currentIndex < 0 || index < 0 || index >= m_editedTest.Questions.size())
        return;
    TTestQuestion& q = m_editedTest.Questions[index];
    q.Question = questionText();
    q.Priority = static_cast<qint16>(trbPriority->value());
    q.Picture = m_currentPicture;
    q.TimeLimit = cbTimeLimit->isChecked() ? tbTimeLimit->value() : -1;
    q.Kind = static_cast<quint8>(rgrType->ItemIndex());
    q.Answers = fAnswers->ReadAnswers();
    if (QListWidgetItem* item = lbQuestions->item(index))
        item->setText(FromCp1251(q.Question));
}

void TfTestDialog::btnFirstClick()
{
    lbQuestions->setCurrentRow(0);
    lbQuestionsClick();
}

void TfTestDialog::btnBackClick()
{
    lbQuestions->setCurrentRow(lbQuestions->currentRow() - 1);
    lbQuestionsClick();
}

void TfTestDialog::btnForwardClick()
{
    lbQuestions->setCurrentRow(lbQuestions->currentRow() + 1);
    lbQuestionsClick();
}

void TfTestDialog::btnLastClick()
{
    lbQuestions->setCurrentRow(lbQuestions->count() - 1);
    lbQuestionsClick();
}

void TfTestDialog::btnAddClick()
{
    if (!ValidateQuestion())
        return;
    StoreQuestion(m_currentIndex);
    TfNewQuestDialog dialog(this);
    TTestQuestion& question = dialog.NewQuestion;
    question = TTestQuestion();
    question.Priority = LastPriority;
    question.Kind = LastKind;
    question.TimeLimit = LastTimeLimit;
    if (dialog.EditNewQuestion()) {
        AppendQuestion(question, m_editedTest.Questions);
        lbQuestions->addItem(FromCp1251(question.Question));
        lbQuestions->setCurrentRow(lbQuestions->count() - 1);
        lbQuestionsClick();
    }
    LastPriority = question.Priority;
    LastKind = question.Kind;
    LastTimeLimit = question.TimeLimit;
}

void TfTestDialog::btnDeleteClick()
{
    const int selected = lbQuestions->currentRow();
    if (selected < 0)
        return;
    if (ShowMessageBox(this, QStringLiteral("Удалить текущий вопрос?"), QStringLiteral("Вы уверены?"),
                       MsgIcon::Question, MsgOk | MsgCancel) != MsgOk)
        return;
    DeleteQuestion(m_editedTest.Questions, selected);
    {
        const QSignalBlocker quiet(lbQuestions);
        delete lbQuestions->takeItem(selected);
        const int count = lbQuestions->count();
        lbQuestions->setCurrentRow(count == 0 ? -1
                                              : std::min(m_currentIndex < 0 ? selected : m_currentIndex, count - 1));
    }
    m_currentIndex = -1;
    showSelected(lbQuestions->currentRow());
}

void TfTestDialog::btnSaveClick()
{
    if (!ValidateQuestion())
        return;
    StoreQuestion(m_currentIndex);
    accept();
}

void TfTestDialog::btnCancelClick()
{
    if (confirmCancel())
        reject();
}

void TfTestDialog::imgQuestClick()
{
    if (lbQuestions->currentRow() < 0 || m_currentIndex < 0)
        return;
    const QString path = askPicture(QString());
    if (path.isEmpty())
        return;
    // The model holds 1251 paths: a name that 1251 cannot spell could not be found again.
    if (FitsCp1251(path) && loadPicture(path)) {
        m_currentPicture = ToCp1251(path);
        setImageInfo(QString());
        showPicture(true);
        btnDelBmp->setEnabled(true);
    } else {
        setImageInfo(QStringLiteral("Не удалось загрузить файл"));
        showPicture(false);
        btnDelBmp->setEnabled(false);
    }
}

void TfTestDialog::btnDelBmpClick()
{
    m_currentPicture.clear();
    setImageInfo(QStringLiteral("Вопрос без рисунка..."));
    showPicture(false);
    btnDelBmp->setEnabled(false);
}

bool TfTestDialog::FormKeyDown(const QKeyEvent& key)
{
    const bool ctrl = key.modifiers() & Qt::ControlModifier;
    switch (key.key()) {
    case Qt::Key_F1:
        ShowHelpTopic(this, QStringLiteral("50"));
        return true;
    case Qt::Key_Escape:
        btnCancelClick();
        return true;
    case Qt::Key_F2:
        btnSaveClick();
        return true;
    case Qt::Key_PageDown:
        if (!lbQuestions->hasFocus() && btnForward->isEnabled())
            btnForwardClick();
        return false;
    case Qt::Key_PageUp:
        if (!lbQuestions->hasFocus() && btnBack->isEnabled())
            btnBackClick();
        return false;
    case Qt::Key_End:
        if (ctrl && btnLast->isEnabled())
            btnLastClick();
        return false;
    case Qt::Key_Home:
        if (ctrl && btnFirst->isEnabled())
            btnFirstClick();
        return false;
    case Qt::Key_Insert:
        btnAddClick();
        return true;
    case Qt::Key_Delete:
        if (!ctrl)
            return false;
        // Taken, or the text field would delete a word of the question that comes next.
        btnDeleteClick();
        return true;
    default:
        return false;
    }
}

TestEditorFactory MakeTestDialog()
{
    return [](QWidget* owner) -> std::unique_ptr<TestEditorView> { return std::make_unique<TfTestDialog>(owner); };
}

} // namespace editor
