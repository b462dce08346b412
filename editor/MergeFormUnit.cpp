#include "MergeFormUnit.h"

#include "Container.h"
#include "ExportQuestsFormUnit.h"
#include "HelpWindow.h"
#include "LocaleText.h"
#include "MessageBox.h"
#include "ScreenGeometry.h"
#include "SharedZip.h"
#include "TestPictures.h"
#include "TextUtils.h"
#include "VelmApplication.h"
#include "WindowKeys.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace editor {

namespace {

constexpr int IndexRole = Qt::UserRole;    // test node: catalogue row; question node: index in the test
constexpr int ModeRole = Qt::UserRole + 1; // question node: 0 copy, 1 move

const QString& helpTopic()
{
    static const QString topic = QStringLiteral("110");
    return topic;
}

QToolButton* pictureButton(QWidget* parent, const char* name, const QString& picture, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    return button;
}

// Keys a control handles itself, after the window has seen them.
class ControlKeys : public QObject
{
public:
    ControlKeys(QWidget* control, std::function<bool(const QKeyEvent&)> handler)
        : QObject(control), m_handler(std::move(handler))
    {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && m_handler(*static_cast<QKeyEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QKeyEvent&)> m_handler;
};

// The tests stand in rows as in the catalogue, the caption beside the picture, wrapped to the list's width.
class RowsAcross : public QObject
{
public:
    // Made once the rows are in: the list is kept wide enough for the longest word of a caption.
    explicit RowsAcross(QListWidget* list) : QObject(list), m_list(list)
    {
        int word = 0;
        for (int i = 0; i < list->count(); ++i)
            for (const QString& w : list->item(i)->text().split(u' '))
                word = qMax(word, list->fontMetrics().horizontalAdvance(w));
        const int chrome = 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                           2 * list->spacing() + kMargins;
        list->setMinimumWidth(list->iconSize().width() + word + chrome);
        list->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        const int width = m_list->viewport()->width() - 2 * m_list->spacing();
        const QSize picture = m_list->iconSize();
        const int room = qMax(1, width - picture.width() - kMargins);
        for (int i = 0; i < m_list->count(); ++i) {
            QListWidgetItem* item = m_list->item(i);
            const int text =
                m_list->fontMetrics().boundingRect(QRect(0, 0, room, 1 << 16), Qt::TextWordWrap, item->text()).height();
            item->setSizeHint(QSize(width, qMax(picture.height(), text) + 8));
        }
    }

    // The delegate's margins around the picture and the text.
    static constexpr int kMargins = 16;
    QListWidget* m_list;
};

} // namespace

TfMerge::TfMerge(QWidget* owner, const QList<TCatalogueRow>& rows, const QString& catalogueFolder,
                 TNewTestAsker askNewTest)
    : QDialog(owner), m_rows(rows), m_catalogueFolder(catalogueFolder), m_askNewTest(std::move(askNewTest)),
      lvTests(new QListWidget(this)), tvResultTest(new QTreeWidget(this)),
      btnInsert(pictureButton(this, "btnInsert", QStringLiteral(":/merge/insert"),
                              QStringLiteral("Добавить вопросы выбранного теста"))),
      btnDelete(pictureButton(this, "btnDelete", QStringLiteral(":/merge/delete"),
                              QStringLiteral("Убрать выбранное из нового теста"))),
      SpeedButton1(pictureButton(this, "SpeedButton1", QStringLiteral(":/merge/help"), QStringLiteral("Справка"))),
      btnNext(new QPushButton(QStringLiteral("Далее"), this)),
      btnCancel(new QPushButton(QStringLiteral("Отмена"), this)), sbHint(new QStatusBar(this)),
      pnlWait(new QLabel(QStringLiteral("Подождите, идет перепаковка ..."), this))
{
    InitMergeResources();
    setObjectName(QStringLiteral("fMerge"));
    setWindowTitle(QStringLiteral("Объединение тестов"));
    resize(434, 316);
    setMinimumSize(434, 268);

    lvTests->setObjectName(QStringLiteral("lvTests"));
    lvTests->setViewMode(QListView::ListMode);
    lvTests->setIconSize(QSize(48, 48));
    lvTests->setResizeMode(QListView::Adjust);
    lvTests->setMovement(QListView::Static);
    lvTests->setWordWrap(true);
    lvTests->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvTests->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvTests->setSelectionMode(QAbstractItemView::SingleSelection);
    const QIcon testIcon(TestIcon());
    for (int r = 0; r < m_rows.size(); ++r) {
        auto* item = new QListWidgetItem(testIcon, m_rows.at(r).Caption, lvTests);
        item->setData(IndexRole, r);
        item->setToolTip(m_rows.at(r).Description.isEmpty() ? m_rows.at(r).Caption : m_rows.at(r).Description);
    }
    new RowsAcross(lvTests);

    tvResultTest->setObjectName(QStringLiteral("tvResultTest"));
    tvResultTest->setHeaderHidden(true);
    tvResultTest->setIndentation(19);
    tvResultTest->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvResultTest->setIconSize(QSize(16, 16));
    tvResultTest->setTextElideMode(Qt::ElideRight);

    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setIcon(QIcon(QStringLiteral(":/merge/next")));
    btnNext->setLayoutDirection(Qt::RightToLeft); // the picture right of the text
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* button : {btnNext, btnCancel}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(85);
    }

    sbHint->setObjectName(QStringLiteral("sbHint"));
    sbHint->setSizeGripEnabled(true);
    auto* hint =
        new QLabel(QStringLiteral("Укажите тест и нажмите \"+\" для копирования части (или всех) вопросов"), sbHint);
    hint->setObjectName(QStringLiteral("sbHintPanel"));
    hint->setMinimumWidth(300);
    // The hint is a little wider than the window at the usual font size.
    QFont hintFont = hint->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 0.8);
    hint->setFont(hintFont);
    hint->setMinimumWidth(qMax(300, hint->sizeHint().width()));
    sbHint->addWidget(hint, 1);

    pnlWait->setObjectName(QStringLiteral("pnlWait"));
    pnlWait->setAlignment(Qt::AlignCenter);
    pnlWait->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlWait->setAutoFillBackground(true);
    // The whole window is disabled while it repacks; the panel must still read clearly.
    QPalette waitColours = pnlWait->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Window, QPalette::Light, QPalette::Dark})
        waitColours.setColor(QPalette::Disabled, role, waitColours.color(QPalette::Active, role));
    pnlWait->setPalette(waitColours);
    QFont waitFont = pnlWait->font();
    waitFont.setBold(true);
    pnlWait->setFont(waitFont);
    pnlWait->setFixedSize(qMax(260, pnlWait->sizeHint().width() + 24), 60);
    pnlWait->hide();

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Доступные тесты"), this));
    left->addWidget(lvTests, 1);
    auto* treeButtons = new QHBoxLayout;
    treeButtons->addWidget(btnInsert);
    treeButtons->addWidget(btnDelete);
    treeButtons->addWidget(SpeedButton1);
    treeButtons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Содержимое конечного (нового) теста"), this));
    right->addWidget(tvResultTest, 1);
    right->addLayout(treeButtons);
    auto* panes = new QHBoxLayout;
    panes->addLayout(left, 1);
    panes->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(panes, 1);
    layout->addLayout(buttons);
    layout->addWidget(sbHint);
    // A font bigger than the design's widens the window rather than cutting its captions.
    setMinimumSize(minimumSize().expandedTo(layout->minimumSize()));
    resize(size().expandedTo(minimumSize()));

    ConnectGuarded(lvTests, &QListWidget::itemSelectionChanged, this, &TfMerge::lvTestsClick);
    ConnectGuarded(lvTests, &QListWidget::itemClicked, this, &TfMerge::lvTestsClick);
    ConnectGuarded(lvTests, &QListWidget::itemDoubleClicked, this, &TfMerge::lvTestsDblClick);
    ConnectGuarded(tvResultTest, &QTreeWidget::itemSelectionChanged, this, &TfMerge::tvResultTestChange);
    ConnectGuarded(tvResultTest, &QTreeWidget::itemClicked, this, &TfMerge::tvResultTestChange);
    ConnectGuarded(btnInsert, &QToolButton::clicked, this, &TfMerge::btnInsertClick);
    ConnectGuarded(btnDelete, &QToolButton::clicked, this, &TfMerge::btnDeleteClick);
    ConnectGuarded(SpeedButton1, &QToolButton::clicked, this, &TfMerge::SpeedButton1Click);
    ConnectGuarded(btnNext, &QPushButton::clicked, this, &TfMerge::btnNextClick);
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, &TfMerge::btnCancelClick);
    // Installed before the window's keys, so that the window sees every key first.
    new ControlKeys(lvTests, [this](const QKeyEvent& key) { return lvTestsKeyDown(key); });
    new ControlKeys(tvResultTest, [this](const QKeyEvent& key) { return tvResultTestKeyDown(key); });
    HandleWindowKeys(this, GuardedKeys([this](const QKeyEvent& key) {
                         // A message box or the question choice window over this one takes its own keys.
                         if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
                             return false;
                         return FormKeyDown(key);
                     }));
    // The repacking lets the window repaint, without taking input, while the archive works.
    if (TSharedZip* zip = SharedZip())
        ConnectGuarded(zip, &TSharedZip::TotalProgress, this, [this] {
            if (pnlWait->isVisible())
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });

    lvTestsClick();
    tvResultTestChange();
}

bool TfMerge::Execute()
{
    return exec() == QDialog::Accepted;
}

void TfMerge::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    move(ScreenRect().center() - QPoint(width() / 2, height() / 2));
    pnlWait->move((width() - pnlWait->width()) / 2, (height() - pnlWait->height()) / 2);
    lvTestsClick();
    tvResultTestChange();
}

int TfMerge::selectedRow() const
{
    const QList<QListWidgetItem*> selected = lvTests->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(IndexRole).toInt();
}

bool TfMerge::IsQuestionChosen(int i) const
{
    return m_currentTestRow >= 0 && m_plan.IsQuestionChosen(m_currentTestRow, i);
}

void TfMerge::lvTestsClick()
{
    btnInsert->setEnabled(selectedRow() >= 0);
}

void TfMerge::lvTestsDblClick()
{
    if (btnInsert->isEnabled())
        btnInsertClick();
}

void TfMerge::tvResultTestChange()
{
    btnDelete->setEnabled(!tvResultTest->selectedItems().isEmpty());
}

int TfMerge::tvResultTestGetImageIndex(const QTreeWidgetItem* node)
{
    if (!node->parent())
        return 0;
    return node->data(0, ModeRole).toInt() == emMove ? 2 : 1;
}

void TfMerge::btnInsertClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    TTest test;
    if (!UnpackQuestionFile(m_catalogueFolder + m_rows.at(row).FileName, test)) {
        ShowMessageBox(this, QStringLiteral("Не удается загрузить содержимое теста."), QStringLiteral("Ошибка!"),
                       MsgIcon::Error, MsgOk);
        return;
    }
    m_currentTestRow = row;
    TfExportQuests choice(this, [this](int i) { return IsQuestionChosen(i); });
    choice.SetTest(test);
    if (choice.Execute()) {
        m_plan.Insert(row, m_rows.at(row).Caption, choice.ChosenQuestions());
        rebuildTree(row);
    }
}

void TfMerge::rebuildTree(int expandRow)
{
    // The tree shows the plan: tests in catalogue order, questions in the order of their test.
    QSet<int> expanded;
    QPair<int, int> selected{-1, -1}; // test row, question index (-1 for the test node)
    for (int t = 0; t < tvResultTest->topLevelItemCount(); ++t) {
        const QTreeWidgetItem* node = tvResultTest->topLevelItem(t);
        if (node->isExpanded())
            expanded.insert(node->data(0, IndexRole).toInt());
    }
    if (const QList<QTreeWidgetItem*> s = tvResultTest->selectedItems(); !s.isEmpty()) {
        const QTreeWidgetItem* node = s.first();
        selected = node->parent()
                       ? qMakePair(node->parent()->data(0, IndexRole).toInt(), node->data(0, IndexRole).toInt())
                       : qMakePair(node->data(0, IndexRole).toInt(), -1);
    }
    if (expandRow >= 0)
        expanded.insert(expandRow);

    const QIcon pictures[] = {QIcon(TestIcon()), QIcon(QStringLiteral(":/merge/copy")),
                              QIcon(QStringLiteral(":/merge/move"))};
    tvResultTest->clear();
    QTreeWidgetItem* reselect = nullptr;
    for (const TChosenTest& test : m_plan.Tests()) {
        auto* testNode = new QTreeWidgetItem(tvResultTest, {test.Caption});
        testNode->setData(0, IndexRole, test.Row);
        testNode->setIcon(0, pictures[tvResultTestGetImageIndex(testNode)]);
        testNode->setToolTip(0, test.Caption);
        if (selected == qMakePair(test.Row, -1))
            reselect = testNode;
        for (const TChosenQuestion& question : test.Questions) {
            const QString text = FromCp1251(question.Text);
            auto* node = new QTreeWidgetItem(testNode, {text});
            node->setData(0, IndexRole, question.Index);
            node->setData(0, ModeRole, question.Mode);
            node->setIcon(0, pictures[tvResultTestGetImageIndex(node)]);
            node->setToolTip(0, text);
            if (selected == qMakePair(test.Row, question.Index))
                reselect = node;
        }
        testNode->setExpanded(expanded.contains(test.Row));
    }
    if (reselect)
        reselect->setSelected(true);
    tvResultTestChange();
}

void TfMerge::btnDeleteClick()
{
    const QList<QTreeWidgetItem*> selected = tvResultTest->selectedItems();
    if (selected.isEmpty())
        return;
    const QTreeWidgetItem* node = selected.first();
    if (ShowMessageBox(this, QStringLiteral("Удалить \"%1\"?").arg(node->text(0)), QStringLiteral("Внимание!"),
                       MsgIcon::Question, MsgOk | MsgCancel) != MsgOk)
        return;
    if (node->parent())
        m_plan.RemoveQuestion(node->parent()->data(0, IndexRole).toInt(), node->data(0, IndexRole).toInt());
    else
        m_plan.RemoveTest(node->data(0, IndexRole).toInt());
    tvResultTest->clearSelection();
    rebuildTree(-1);
    lvTestsClick();
}

void TfMerge::btnNextClick()
{
    if (m_plan.IsEmpty()) {
        ShowMessageBox(this,
                       QStringLiteral("Не указано ни одного вопроса, который будет скопирован (или перемещен) в новый "
                                      "тест. Среди доступных тестов укажите вопросы, из которых Вы бы хотели склеить "
                                      "новый тест!"),
                       QStringLiteral("Ошибка!"), MsgIcon::Warning, MsgOk);
        return;
    }
    if (!m_askNewTest)
        return;
    TNewTestPresets presets{
        QStringLiteral("Название результирующего теста."),
        FromCp1251(SanitizeFileName(ToCp1251(QStringLiteral("Тест от ") + DateTimeText(QDateTime::currentDateTime())))),
        QStringLiteral("Результирующий тест"), QStringLiteral("Тест образован после слияния/разбения других тестов")};
    // A refused name takes the teacher back to the dialog, with everything as typed.
    std::optional<TNewTestAnswer> answer;
    for (;;) {
        answer = m_askNewTest(this, presets);
        if (!answer)
            return;
        if (resultNameAccepted(answer->FileName))
            break;
        presets.FileName = answer->FileName;
        presets.Caption = answer->Caption;
        presets.Description = answer->DescriptionText;
    }

    setWaiting(true);
    try {
        BuildMergedTest(answer->FileName, ToCp1251(answer->Caption), ToCp1251(answer->Description));
    } catch (const VelmError& error) {
        setWaiting(false);
        ShowMessageBox(this, error.message(), QStringLiteral("Ошибка!"), MsgIcon::Error, MsgOk);
        // Once the new test is in place the tree no longer matches the tests on disk.
        if (const auto* merge = dynamic_cast<const TMergeError*>(&error); merge && merge->ResultWritten())
            done(QDialog::Accepted);
        return;
    }
    setWaiting(false);
    done(QDialog::Accepted);
}

bool TfMerge::resultNameAccepted(const QString& fileName)
{
    TMergeRequest request;
    request.CatalogueFolder = m_catalogueFolder;
    request.FileName = fileName;
    for (const TCatalogueRow& row : m_rows)
        request.TestFileNames << row.FileName;
    const QString name = ResultFileName(fileName);
    if (fileName.contains(u'/')) {
        ShowMessageBox(this, QStringLiteral("Имя файла теста не может содержать символ \"/\"."),
                       QStringLiteral("Ошибка!"), MsgIcon::Error, MsgOk);
        return false;
    }
    if (ResultReplacesSource(m_plan, request)) {
        ShowMessageBox(this,
                       QStringLiteral("Файл \"%1\" - один из тестов, из которых составляется новый тест. Новый тест не "
                                      "может заменить его: укажите другое имя файла.")
                           .arg(name),
                       QStringLiteral("Ошибка!"), MsgIcon::Error, MsgOk);
        return false;
    }
    // Enter keeps the installed test.
    return !QFileInfo::exists(ResultPath(request)) ||
           ShowMessageBox(this,
                          QStringLiteral("Файл теста с именем \"%1\" уже установлен в системе. Заменить его новым "
                                         "тестом?")
                              .arg(name),
                          QStringLiteral("Внимание!"), MsgIcon::Question, MsgYes | MsgNo, MsgNo) == MsgYes;
}

QString TfMerge::BuildMergedTest(const QString& fileName, const AnsiString& caption, const AnsiString& description)
{
    TMergeRequest request;
    request.CatalogueFolder = m_catalogueFolder;
    for (const TCatalogueRow& row : m_rows)
        request.TestFileNames << row.FileName;
    request.FileName = fileName;
    request.Caption = caption;
    request.Description = description;
    return ::BuildMergedTest(m_plan, request, m_stepHook);
}

void TfMerge::setWaiting(bool waiting)
{
    if (waiting) {
        pnlWait->move((width() - pnlWait->width()) / 2, (height() - pnlWait->height()) / 2);
        pnlWait->raise();
        pnlWait->show();
        setEnabled(false);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else {
        setEnabled(true);
        pnlWait->hide();
    }
}

void TfMerge::btnCancelClick()
{
    done(QDialog::Rejected);
}

void TfMerge::reject()
{
    // Closing the window while it repacks would leave the merge half told.
    if (!pnlWait->isVisible())
        btnCancelClick();
}

void TfMerge::SpeedButton1Click()
{
    ShowHelpTopic(this, helpTopic());
}

bool TfMerge::FormKeyDown(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Escape:
        btnCancelClick();
        return true;
    case Qt::Key_F1:
        SpeedButton1Click();
        return true;
    default:
        return false;
    }
}

bool TfMerge::lvTestsKeyDown(const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Plus || !(key.modifiers() & Qt::KeypadModifier) || !btnInsert->isEnabled())
        return false;
    btnInsertClick();
    return true;
}

bool TfMerge::tvResultTestKeyDown(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btnNextClick();
        return true;
    case Qt::Key_Delete:
        if (!btnDelete->isEnabled())
            return false;
        btnDeleteClick();
        return true;
    default:
        return false;
    }
}

} // namespace editor
