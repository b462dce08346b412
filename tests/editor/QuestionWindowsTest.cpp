// What the test editor window and the new question dialog share, one table of both: the focus order through
// their controls and the answer rows, and the picture dialog.

#include "FileDialog.h"
#include "MessageBox.h"
#include "NewQuestDialogFormUnit.h"
#include "TestDialogFormUnit.h"

#include "AuthoringFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace editor;

namespace {

struct QuestionWindow
{
    const char* name;
    // Runs the window modally; act is done in it, and the window is closed after.
    std::function<void(ModalDriver&, const std::function<void(QDialog&)>&)> run;
    // The focus order from the question text round to it, answer rows included.
    QStringList tabOrder;
};

// A control's name in the focus order: its object name, or for a kind button its text.
QString nameOf(const QWidget* w)
{
    if (!w)
        return QStringLiteral("<none>");
    if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && w->objectName().isEmpty())
        return QStringLiteral("type:") + button->text().trimmed();
    return w->objectName();
}

QStringList rows(int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << QStringLiteral("Edit%1").arg(n) << QStringLiteral("TrackBar%1").arg(n);
    return names;
}

void closeWith(QDialog& d, Qt::Key key)
{
    QTest::keyClick(d.findChild<QPlainTextEdit*>(QStringLiteral("mmoCurQuestion")), key);
}

const QuestionWindow kWindows[] = {
    {"NewQuestDialog",
     [](ModalDriver& driver, const std::function<void(QDialog&)>& act) {
         TfNewQuestDialog dialog;
         driver.on<TfNewQuestDialog>([act](TfNewQuestDialog& d) {
             act(d);
             closeWith(d, Qt::Key_Escape);
         });
         dialog.EditNewQuestion();
     },
     QStringList{QStringLiteral("mmoCurQuestion"), QStringLiteral("btnOpenBmp")} + rows(5) +
         QStringList{QStringLiteral("udCount"), QStringLiteral("cbTimeLimit"),
                     QStringLiteral("type:Вопрос с выбором одного варианта"), QStringLiteral("trbPriority"),
                     QStringLiteral("btnSave"), QStringLiteral("btnCancel")}},
    {"TestDialog",
     [](ModalDriver& driver, const std::function<void(QDialog&)>& act) {
         TfTestDialog dialog;
         TTestQuestion q;
         q.Question = Cp("Вопрос?");
         q.Answers = {{Cp("да"), 2}, {Cp("нет"), 0}, {Cp("может быть"), 0}};
         TTest test;
         test.Questions = {q};
         dialog.EditedTest() = test;
         driver.on<TfTestDialog>([act](TfTestDialog& d) {
             act(d);
             closeWith(d, Qt::Key_Escape);
         });
         dialog.EditTest();
     },
     QStringList{QStringLiteral("mmoCurQuestion"), QStringLiteral("btnOpenBmp"),
                 QStringLiteral("type:Вопрос с выбором одного варианта"), QStringLiteral("trbPriority")} +
         rows(3) +
         QStringList{QStringLiteral("udCount"), QStringLiteral("btnAdd"), QStringLiteral("btnDelete"),
                     QStringLiteral("cbTimeLimit"), QStringLiteral("btnSave"), QStringLiteral("btnCancel"),
                     QStringLiteral("lbQuestions")}},
};

void PrintTo(const QuestionWindow& window, std::ostream* out)
{
    *out << window.name;
}

class QuestionWindowsTest : public AuthoringTest, public ::testing::WithParamInterface<QuestionWindow>
{};

} // namespace

TEST_P(QuestionWindowsTest, TabGoesThroughTheAnswerRowsBeforeSaveAndCancel)
{
    QStringList order;
    MessageScript::answer(MsgOk); // the cancel question
    GetParam().run(m_driver, [&order](QDialog& d) {
        auto* start = d.findChild<QPlainTextEdit*>(QStringLiteral("mmoCurQuestion"));
        start->setFocus();
        QWidget* at = start;
        do {
            order << nameOf(at);
            QTest::keyClick(at, Qt::Key_Tab);
            at = QApplication::focusWidget();
        } while (at != start && order.size() < 60);
    });
    EXPECT_EQ(order.join(QStringLiteral(" > ")).toStdString(),
              GetParam().tabOrder.join(QStringLiteral(" > ")).toStdString());
}

TEST_P(QuestionWindowsTest, ThePictureDialogOffersPng)
{
    FileDialogScript::answer(QString()); // cancelled
    MessageScript::answer(MsgOk);
    GetParam().run(m_driver, [](QDialog& d) {
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOpenBmp")), Qt::LeftButton);
    });
    const QList<FileDialogScript::Asked> asked = FileDialogScript::asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).kind, FileDialogScript::Kind::Picture);
    // The patterns of the filter, as the file dialog matches names against them.
    const QString filter = asked.at(0).filter;
    const QStringList patterns = filter.mid(filter.indexOf(u'(') + 1).chopped(1).split(u' ', Qt::SkipEmptyParts);
    for (const char* name : {"рисунок.png", "photo.jpg", "схема.wmf", "old.bmp"})
        EXPECT_TRUE(QDir::match(patterns, QString::fromUtf8(name))) << name << " in " << filter.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothQuestionWindows, QuestionWindowsTest, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });
