// A file name that the new test dialog's callers refuse (an installed test the teacher keeps, a name with a
// folder in it), through the program's real windows and real boxes with real keys: the dialog comes back with
// everything as typed, and nothing is written.

#include "ExportQuestsFormUnit.h"
#include "FileDialog.h"
#include "MergeFormUnit.h"
#include "MessageBox.h"
#include "NewTestCaptionForm.h"

#include "EditorPathsFixture.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace editor;

namespace {

enum class Path
{
    NewTest,
    Import,
    Merge
};

struct Refusal
{
    const char* label;
    const char* name;          // typed into the file name box
    const char* boxText;       // the start of the box that refuses it
    const char* defaultButton; // the caption Enter presses there
};

const Refusal kRefusals[] = {
    {"InstalledName", "Химия", "Файл теста с именем \"Химия.tst\" уже установлен в системе. Заменить его новым тестом?",
     "Нет"},
    {"NameWithSlash", "a/b", "Имя файла теста не может содержать", "ОК"},
};

class RefusedNameTest : public EditorPathsFixture, public ::testing::WithParamInterface<std::tuple<Path, Refusal>>
{
protected:
    QAction* menuItem(const QString& text) const
    {
        for (QAction* menu : m_window->menuBar()->actions())
            if (menu->menu())
                for (QAction* item : menu->menu()->actions())
                    if (item->text() == text)
                        return item;
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }

    QMap<QString, QByteArray> catalogue() const
    {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(testsFolder()).entryList(QDir::Files | QDir::Hidden))
            files.insert(name, ReadFileBytes(testsFolder() + name));
        return files;
    }

    // Types into the dialog and confirms it with F2.
    void fill(TfNewTestCaption& d, const Refusal& refusal)
    {
        d.eFileName->setText(QString::fromUtf8(refusal.name));
        d.eCaption->setText(QStringLiteral("Новая химия"));
        d.mmDescription->setPlainText(QStringLiteral("раз\nдва"));
        QTest::keyClick(d.eCaption, Qt::Key_F2);
    }
};

} // namespace

TEST_P(RefusedNameTest, TheDialogComesBackAsTyped)
{
    const auto [path, refusal] = GetParam();
    install(sampleWith("Химия", {"Х 0"}, -1, {}), QStringLiteral("Химия.tst"));
    install(sampleWith("Источник", {"И 0", "И 1"}, -1, {}), QStringLiteral("source.tst"));
    open();
    const QMap<QString, QByteArray> before = catalogue();
    MessageScript::showRealBoxes(true);

    if (path == Path::Merge) {
        on<TfMerge>([](TfMerge& m) {
            auto* tests = child<QListWidget>(m, "lvTests");
            tests->findItems(QStringLiteral("Источник"), Qt::MatchExactly).first()->setSelected(true);
            QTest::mouseClick(child<QToolButton>(m, "btnInsert"), Qt::LeftButton);
        });
        on<TfExportQuests>([](TfExportQuests& e) {
            child<QListWidget>(e, "lvQuestions")->item(0)->setSelected(true);
            QTest::mouseClick(child<QPushButton>(e, "btnOk"), Qt::LeftButton);
        });
        on<TfMerge>([](TfMerge& m) { QTest::mouseClick(child<QPushButton>(m, "btnNext"), Qt::LeftButton); });
    }
    if (path == Path::Import) {
        const QString bank = outside(QStringLiteral("Химия.gift"));
        WriteFileBytes(bank, "::В::Столица России? {=Москва ~Казань}\n");
        FileDialogScript::answer(bank);
        on<QMessageBox>([](QMessageBox& report) { QTest::keyClick(&report, Qt::Key_Return); });
    }
    on<TfNewTestCaption>([this, refusal](TfNewTestCaption& d) { fill(d, refusal); });
    QString boxText;
    QString pressed;
    on<QMessageBox>([&](QMessageBox& box) {
        boxText = box.text();
        pressed = box.defaultButton() ? box.defaultButton()->text() : QString();
        QTest::keyClick(&box, Qt::Key_Return);
    });
    QStringList again;
    on<TfNewTestCaption>([&again](TfNewTestCaption& d) {
        again = QStringList{d.eFileName->text(), d.eCaption->text(), d.mmDescription->toPlainText()};
        QTest::keyClick(d.eCaption, Qt::Key_Escape);
    });
    if (path == Path::Merge)
        on<TfMerge>([](TfMerge& m) { QTest::keyClick(child<QPushButton>(m, "btnCancel"), Qt::Key_Escape); });

    switch (path) {
    case Path::NewTest:
        press(Qt::Key_N, Qt::ControlModifier);
        break;
    case Path::Import:
        menuItem(QStringLiteral("Импорт вопросов..."))->trigger();
        break;
    case Path::Merge:
        press(Qt::Key_F12);
        break;
    }
    MessageScript::showRealBoxes(false);
    ASSERT_TRUE(stepsDone());
    EXPECT_TRUE(boxText.startsWith(QString::fromUtf8(refusal.boxText))) << boxText.toStdString();
    EXPECT_EQ(pressed, QString::fromUtf8(refusal.defaultButton));
    EXPECT_EQ(again, (QStringList{QString::fromUtf8(refusal.name), QStringLiteral("Новая химия"),
                                  QStringLiteral("раз\nдва")}));
    EXPECT_EQ(catalogue(), before);
    EXPECT_TRUE(m_window->isVisible());
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Path, Refusal>>& info)
{
    static const char* const paths[] = {"NewTest", "Import", "Merge"};
    return std::string(paths[int(std::get<0>(info.param))]) + '_' + std::get<1>(info.param).label;
}

INSTANTIATE_TEST_SUITE_P(NewTestImportAndMerge, RefusedNameTest,
                         ::testing::Combine(::testing::Values(Path::NewTest, Path::Import, Path::Merge),
                                            ::testing::ValuesIn(kRefusals)),
                         CaseName);
