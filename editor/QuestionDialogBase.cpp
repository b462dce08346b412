#include "QuestionDialogBase.h"

#include "AnswersFrameUnit.h"
#include "Cp1251.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "PictureLoader.h"
#include "QuestionRules.h"
#include "VelmApplication.h"
#include "WindowKeys.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>

namespace editor {

namespace {

const QColor kLightYellow(255, 255, 170);

QString leftHint()
{
    return QStringLiteral("Для справки жми F1");
}

} // namespace

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), m_buttons(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        m_buttons->addButton(button, i);
        layout->addWidget(button);
    }
    ConnectGuarded(m_buttons, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

int TRadioGroup::ItemIndex() const
{
    return m_buttons->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = m_buttons->button(index))
        button->setChecked(true);
}

QList<QAbstractButton*> TRadioGroup::Buttons() const
{
    return m_buttons->buttons();
}

TUpDown::TUpDown(QWidget* parent) : QSpinBox(parent)
{
    setObjectName(QStringLiteral("udCount"));
    setWrapping(false);
    lineEdit()->setObjectName(QStringLiteral("eCount"));
    lineEdit()->setReadOnly(true);
}

TQuestionDialogBase::TQuestionDialogBase(QWidget* parent, const TQuestionWindowTexts& texts)
    : QDialog(parent, Qt::Dialog)
{
    // The small dialog font of the old desktop: the right column's group titles fit its fixed width.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    mmoCurQuestion = new TCp1251TextEdit(this);
    mmoCurQuestion->setObjectName(QStringLiteral("mmoCurQuestion"));
    mmoCurQuestion->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmoCurQuestion->setTabChangesFocus(true);
    mmoCurQuestion->setFixedHeight(texts.memoHeight);
    QPalette memoColours = mmoCurQuestion->palette();
    memoColours.setColor(QPalette::Base, kLightYellow);
    mmoCurQuestion->setPalette(memoColours);
    QFont memoFont = mmoCurQuestion->font();
    memoFont.setPixelSize(19);
    mmoCurQuestion->setFont(memoFont);
    setHint(mmoCurQuestion, texts.memoHint);

    gbImage = new QGroupBox(QStringLiteral("Рисунок, относящийся к вопросу"), this);
    gbImage->setObjectName(QStringLiteral("gbImage"));
    gbImage->setMinimumSize(120, 90);
    setHint(gbImage, texts.imageBoxHint.isEmpty() ? texts.imageHint : texts.imageBoxHint);
    lblImgInfo = new QLabel(gbImage);
    lblImgInfo->setObjectName(QStringLiteral("lblImgInfo"));
    lblImgInfo->move(8, 18);
    imgQuest = new QLabel(gbImage);
    imgQuest->setObjectName(QStringLiteral("imgQuest"));
    imgQuest->setScaledContents(true);
    setHint(imgQuest, texts.imageHint);
    gbImage->installEventFilter(this);
    imgQuest->installEventFilter(this);

    btnOpenBmp = new QPushButton(this);
    btnOpenBmp->setObjectName(QStringLiteral("btnOpenBmp"));
    btnOpenBmp->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    setHint(btnOpenBmp, texts.openHint);
    btnDelBmp = new QPushButton(this);
    btnDelBmp->setObjectName(QStringLiteral("btnDelBmp"));
    btnDelBmp->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    setHint(btnDelBmp, QStringLiteral("Очистка рисунка"));
    for (QPushButton* b : {btnOpenBmp, btnDelBmp}) {
        b->setFixedSize(37, 37);
        b->setIconSize(QSize(24, 24));
    }
    ConnectGuarded(btnOpenBmp, &QPushButton::clicked, this, [this] { imgQuestClick(); });
    ConnectGuarded(btnDelBmp, &QPushButton::clicked, this, [this] { btnDelBmpClick(); });

    rgrType = new TRadioGroup(QStringLiteral("Тип вопроса"),
                              {QStringLiteral("Вопрос с выбором одного варианта"),
                               QStringLiteral("Вопрос с выбором нескольких вариантов "),
                               QStringLiteral("Вопрос с \"ключами\"")},
                              this);
    rgrType->setObjectName(QStringLiteral("rgrType"));
    rgrType->SetItemIndex(0);
    setHint(rgrType, texts.typeHint);
    ConnectGuarded(rgrType, &TRadioGroup::Clicked, this, &TQuestionDialogBase::rgrTypeClick);

    gbPriority = new QGroupBox(QStringLiteral("Приоритет вопроса"), this);
    gbPriority->setObjectName(texts.priorityBoxName);
    setHint(gbPriority, texts.priorityHint);
    trbPriority = new QSlider(Qt::Horizontal, gbPriority);
    trbPriority->setObjectName(QStringLiteral("trbPriority"));
    trbPriority->setRange(1, 10);
    trbPriority->setSingleStep(1);
    trbPriority->setPageStep(1);
    trbPriority->setTickPosition(QSlider::TicksBelow);
    trbPriority->setTickInterval(1);
    setHint(trbPriority, texts.trackHint);
    lbTrack = new QLabel(QStringLiteral("1"), gbPriority);
    lbTrack->setObjectName(QStringLiteral("lbTrack"));
    lbTrack->setMinimumWidth(20);
    ConnectGuarded(trbPriority, &QSlider::valueChanged, this, &TQuestionDialogBase::trbPriorityChange);

    gbAnswers = new QGroupBox(QStringLiteral("Варианты ответов на вопрос"), this);
    gbAnswers->setObjectName(texts.answersBoxName);
    gbAnswers->setFixedWidth(texts.answersWidth);
    lbVariant = new QLabel(QStringLiteral("Вариант ответа"), this);
    lbVariant->setObjectName(QStringLiteral("lbVariant"));
    lbPrior = new QLabel(QStringLiteral("Приоритет ответа"), this);
    lbPrior->setObjectName(QStringLiteral("lbPrior"));
    fAnswers = new TfAnswers(this);
    fAnswers->setFixedWidth(texts.answersWidth - 14);
    setHint(fAnswers, texts.answersHint);
    pnlCount = new QWidget(this);
    Label1 = new QLabel(QStringLiteral("Количество вариантов ответов"), pnlCount);
    Label1->setObjectName(QStringLiteral("Label1"));
    udCount = new TUpDown(pnlCount);
    udCount->setRange(texts.countMin, 100);
    udCount->setValue(2);
    setHint(udCount, texts.countHint);
    ConnectGuarded(udCount, &QSpinBox::valueChanged, this, &TQuestionDialogBase::eCountChange);

    gbTimeLimit = new QGroupBox(QStringLiteral("Временные ограничения"), this);
    gbTimeLimit->setObjectName(QStringLiteral("gbTimeLimit"));
    cbTimeLimit = new QCheckBox(QStringLiteral("Установить ограничение по времени на этот вопрос"), gbTimeLimit);
    cbTimeLimit->setObjectName(QStringLiteral("cbTimeLimit"));
    // Its long text has to fit the new question dialog's narrow right column.
    cbTimeLimit->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
    tbTimeLimit = new QSlider(Qt::Horizontal, gbTimeLimit);
    tbTimeLimit->setObjectName(QStringLiteral("tbTimeLimit"));
    tbTimeLimit->setRange(5, 600);
    tbTimeLimit->setPageStep(20);
    tbTimeLimit->setTickInterval(20);
    tbTimeLimit->setTickPosition(QSlider::TicksBelow);
    tbTimeLimit->setValue(texts.timeStart);
    tbTimeLimit->setEnabled(false);
    lbTimeLimit = new QLabel(QStringLiteral("0 мин 0 сек"), gbTimeLimit);
    lbTimeLimit->setObjectName(QStringLiteral("lbTimeLimit"));
    QPalette navy = lbTimeLimit->palette();
    navy.setColor(QPalette::Active, QPalette::WindowText, QColor(0, 0, 128));
    navy.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0, 0, 128));
    lbTimeLimit->setPalette(navy);
    lbTimeLimit->setMinimumWidth(lbTimeLimit->fontMetrics().horizontalAdvance(QStringLiteral("10 мин.55 сек.")) + 4);
    lbTimeLimit->setEnabled(false);
    ConnectGuarded(cbTimeLimit, &QCheckBox::toggled, this, &TQuestionDialogBase::cbTimeLimitClick);
    ConnectGuarded(tbTimeLimit, &QSlider::valueChanged, this, &TQuestionDialogBase::tbTimeLimitChange);

    btnSave = new QPushButton(QStringLiteral("Сохранить (F2)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    setHint(btnSave, texts.saveHint);
    btnCancel = new QPushButton(QStringLiteral("Отмена (Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    setHint(btnCancel, texts.cancelHint);
    ConnectGuarded(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusPanel = new QLabel(StatusBar);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel"));
    m_statusPanel->setFixedWidth(400);
    m_statusPanel->setText(leftHint());
    StatusBar->addWidget(m_statusPanel);

    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    HandleWindowKeys(this, GuardedKeys([this](const QKeyEvent& key) { return FormKeyDown(key); }));
}

QWidget* TQuestionDialogBase::pictureArea()
{
    auto* area = new QWidget(this);
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addWidget(btnOpenBmp);
    buttons->addWidget(btnDelBmp);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gbImage, 1);
    layout->addLayout(buttons);
    return area;
}

QGroupBox* TQuestionDialogBase::answersBox()
{
    auto* header = new QWidget(gbAnswers);
    header->setFixedHeight(lbVariant->sizeHint().height());
    lbVariant->setParent(header);
    lbPrior->setParent(header);
    // The header's places are the group box's; the group's left margin is 4.
    lbVariant->move(52 - 4, 0);
    lbPrior->move(qMin(fAnswers->width() - 149, 224 - 4), 0);

    auto* sunken = new QFrame(gbAnswers);
    sunken->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* sunkenLayout = new QVBoxLayout(sunken);
    sunkenLayout->setContentsMargins(1, 1, 1, 1);
    sunkenLayout->addWidget(fAnswers);

    pnlCount->setParent(gbAnswers);
    auto* count = new QHBoxLayout(pnlCount);
    count->setContentsMargins(4, 2, 4, 2);
    count->addWidget(Label1);
    count->addStretch();
    count->addWidget(udCount);

    auto* layout = new QVBoxLayout(gbAnswers);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(header);
    layout->addWidget(sunken, 1);
    layout->addWidget(pnlCount);
    return gbAnswers;
}

QGroupBox* TQuestionDialogBase::timeLimitBox()
{
    auto* bar = new QHBoxLayout;
    bar->addWidget(tbTimeLimit, 1);
    bar->addWidget(lbTimeLimit);
    auto* layout = new QVBoxLayout(gbTimeLimit);
    layout->setContentsMargins(3, 2, 3, 2);
    layout->setSpacing(2);
    layout->addWidget(cbTimeLimit);
    layout->addLayout(bar);
    return gbTimeLimit;
}

QGroupBox* TQuestionDialogBase::priorityBox()
{
    auto* layout = new QHBoxLayout(gbPriority);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(trbPriority, 1);
    layout->addWidget(lbTrack);
    return gbPriority;
}

QWidget* TQuestionDialogBase::saveCancelRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(btnSave);
    layout->addWidget(btnCancel);
    return row;
}

void TQuestionDialogBase::setTabChain(const QList<QWidget*>& chain, QWidget* rowsAfter)
{
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
    fAnswers->SetTabAnchor(rowsAfter);
}

bool TQuestionDialogBase::ValidateQuestion()
{
    if (!hasQuestion())
        return true;
    const QString problem = QuestionProblem(memoText(), fAnswers->Rows(), static_cast<quint8>(rgrType->ItemIndex()));
    if (problem.isEmpty())
        return true;
    ShowMessageBox(this, problem, ValidationCaption(), MsgIcon::Error, MsgOk);
    return false;
}

void TQuestionDialogBase::SetBmpPosition()
{
    if (const auto fitted = FitPicture(m_picture.size(), gbImage->size()))
        imgQuest->setGeometry(*fitted);
}

void TQuestionDialogBase::eCountChange()
{
    if (CountUpdating)
        return;
    FollowCount(*fAnswers, udCount->value());
}

void TQuestionDialogBase::rgrTypeClick()
{
    fAnswers->SetSynonymButtons(rgrType->ItemIndex() == qkKeyed);
}

void TQuestionDialogBase::trbPriorityChange()
{
    lbTrack->setText(QString::number(trbPriority->value()));
}

void TQuestionDialogBase::cbTimeLimitClick()
{
    tbTimeLimit->setEnabled(cbTimeLimit->isChecked());
    lbTimeLimit->setEnabled(cbTimeLimit->isChecked());
    tbTimeLimitChange();
}

void TQuestionDialogBase::tbTimeLimitChange()
{
    lbTimeLimit->setText(TimeLimitText(tbTimeLimit->value()));
}

void TQuestionDialogBase::setHint(QWidget* control, const QString& hint)
{
    if (hint.isEmpty())
        return;
    control->setToolTip(hint);
    m_hints.insert(control, hint);
    control->installEventFilter(this);
}

bool TQuestionDialogBase::loadPicture(const QString& path)
{
    QImage image;
    if (path.isEmpty() || !LoadPicture(path, image) || image.isNull())
        return false;
    m_picture = image;
    imgQuest->setPixmap(QPixmap::fromImage(m_picture));
    SetBmpPosition();
    return true;
}

void TQuestionDialogBase::setImageInfo(const QString& text)
{
    // A label breaks its lines at "\n".
    QString shown = text;
    lblImgInfo->setText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    lblImgInfo->adjustSize();
}

void TQuestionDialogBase::showPicture(bool shown)
{
    imgQuest->setVisible(shown);
}

QString TQuestionDialogBase::askPicture(const QString& startFolder)
{
    return AskPictureFileName(this, QStringLiteral("Открыть рисунок"),
                              QStringLiteral("All (*.gif *.jpg *.jpeg *.png *.bmp *.ico *.emf *.wmf)"), startFolder);
}

bool TQuestionDialogBase::confirmCancel()
{
    return ShowMessageBox(this, QStringLiteral("Если Вы вносили изменения, они не будут сохранены. Все равно закрыть?"),
                          QStringLiteral("Закрытие окна редактирования без изменений!"), MsgIcon::Question,
                          MsgOk | MsgCancel) == MsgOk;
}

QString TQuestionDialogBase::memoText() const
{
    // The raw text: the plain one would turn a no-break space into a blank.
    QString text = mmoCurQuestion->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

AnsiString TQuestionDialogBase::questionText() const
{
    return QuestionFromText(memoText());
}

void TQuestionDialogBase::setQuestionText(const AnsiString& text)
{
    mmoCurQuestion->clear();
    if (!text.isEmpty())
        mmoCurQuestion->setPlainText(FromCp1251(text));
}

void TQuestionDialogBase::setCount(int count)
{
    CountUpdating = true;
    udCount->setValue(count);
    CountUpdating = false;
}

bool TQuestionDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        if (const auto hint = m_hints.constFind(watched); hint != m_hints.cend())
            m_statusPanel->setText(*hint);
        break;
    case QEvent::Leave:
        if (m_hints.contains(watched))
            m_statusPanel->setText(leftHint());
        break;
    case QEvent::MouseButtonRelease:
        if ((watched == gbImage || watched == imgQuest) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            imgQuestClick();
            return true;
        }
        break;
    case QEvent::Resize:
        if (watched == gbImage)
            SetBmpPosition();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace editor
