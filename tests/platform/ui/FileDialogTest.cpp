#include "FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class FileDialogScriptTest : public ::testing::Test
{
protected:
    void SetUp() override { FileDialogScript::begin(); }
    void TearDown() override { FileDialogScript::end(); }
};

// Runs `step` on the dialog once it is the active modal window.
void whenDialogShows(std::function<void(QFileDialog*)> step)
{
    QTimer::singleShot(0, [step = std::move(step)]() mutable {
        QFileDialog* dialog = nullptr;
        for (int i = 0; i < 200 && !dialog; ++i) {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                QTest::qWait(10);
        }
        ASSERT_NE(dialog, nullptr);
        step(dialog);
    });
}

void WriteFileBytesForDialog(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Q?\nA. a\nB. b\nANSWER: A\n");
}

} // namespace

TEST_F(FileDialogScriptTest, AnswersFromTheQueueAndRecordsEveryDialog)
{
    const QString home = QDir::homePath();
    FileDialogScript::answer(QStringLiteral("/tmp/a.tst"));
    FileDialogScript::cancel();
    FileDialogScript::answer(QStringLiteral("/tmp/s.csv"), QStringLiteral("Таблица CSV (*.csv)"));

    EXPECT_EQ(
        AskOpenFileName(nullptr, QStringLiteral("Открыть"), QStringLiteral("Тесты (*.tst)"), QStringLiteral("C:\\")),
        QStringLiteral("/tmp/a.tst"));
    EXPECT_TRUE(AskPictureFileName(nullptr, QStringLiteral("Рисунок"), QStringLiteral("*.bmp"), QString()).isEmpty());
    QString filter = QStringLiteral("Текст (*.txt)");
    EXPECT_EQ(AskSaveFileName(nullptr, QStringLiteral("Сохранить"),
                              QStringLiteral("Текст (*.txt);;Таблица CSV (*.csv)"), QStringLiteral("/no/such/folder"),
                              QStringLiteral("txt"), &filter),
              QStringLiteral("/tmp/s.csv"));
    EXPECT_EQ(filter, QStringLiteral("Таблица CSV (*.csv)"));
    // An empty script cancels.
    EXPECT_TRUE(AskOpenFileName(nullptr, QStringLiteral("x"), QString(), QString()).isEmpty());

    const auto asked = FileDialogScript::asked();
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[0].kind, FileDialogScript::Kind::Open);
    EXPECT_EQ(asked[0].title, QStringLiteral("Открыть"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("Тесты (*.tst)"));
    EXPECT_EQ(asked[0].startFolder, home);
    EXPECT_EQ(asked[1].kind, FileDialogScript::Kind::Picture);
    EXPECT_TRUE(asked[1].answer.isEmpty());
    EXPECT_EQ(asked[2].kind, FileDialogScript::Kind::Save);
    EXPECT_EQ(asked[2].selectedFilter, QStringLiteral("Текст (*.txt)"));
    EXPECT_EQ(asked[2].startFolder, home);
}

TEST(DialogStartFolder, DriveRootsAndMissingFoldersStartAtHome)
{
    QTemporaryDir dir;
    const QString home = QDir::homePath();
    const struct
    {
        QString given;
        QString expected;
    } cases[] = {
        {QStringLiteral("C:\\"), home},
        {QStringLiteral("c:\\"), home},
        {QStringLiteral("C:"), home},
        {QStringLiteral("d:/"), home},
        {QString(), home},
        {QStringLiteral("/no/such/dir"), home},
        {dir.path(), dir.path()},
        {QStringLiteral("C:\\Tests"), home},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogStartFolder(c.given), c.expected) << c.given.toStdString();
}

// The real dialog: a name typed and Enter pressed comes back with the default suffix; Esc cancels.
TEST(FileDialogReal, TypedNameAndEnterReturnTheFileEscCancels)
{
    QTemporaryDir dir;
    whenDialogShows([](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("Итоги"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QString filter;
    const QString saved =
        AskSaveFileName(nullptr, QStringLiteral("Укажите имя файла для сохранения"),
                        QStringLiteral("Текст (*.txt);;Все файлы (*)"), dir.path(), QStringLiteral("txt"), &filter);
    EXPECT_EQ(saved, dir.filePath(QStringLiteral("Итоги.txt")));
    EXPECT_EQ(filter, QStringLiteral("Текст (*.txt)"));

    whenDialogShows([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_TRUE(AskOpenFileName(nullptr, QStringLiteral("Открыть"), QStringLiteral("*"), dir.path()).isEmpty());
}

// A filter of one extension chosen in the dialog gives a bare name that extension; "all files" the default.
TEST(FileDialogReal, ChosenFilterGivesABareNameItsExtension)
{
    QTemporaryDir dir;
    const QString filters = QStringLiteral("Текст (*.txt);;Все файлы (*.*);;Таблица CSV (*.csv)");
    const struct
    {
        QString filter;
        QString expected;
    } cases[] = {
        {QStringLiteral("Таблица CSV (*.csv)"), QStringLiteral("Итоги.csv")},
        {QStringLiteral("Все файлы (*.*)"), QStringLiteral("Итоги.txt")},
        {QStringLiteral("Текст (*.txt)"), QStringLiteral("Итоги.txt")},
    };
    for (const auto& c : cases) {
        whenDialogShows([&c](QFileDialog* dialog) {
            dialog->selectNameFilter(c.filter);
            emit dialog->filterSelected(c.filter);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(QStringLiteral("Итоги"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QString chosen;
        EXPECT_EQ(
            AskSaveFileName(nullptr, QStringLiteral("Сохранить"), filters, dir.path(), QStringLiteral("txt"), &chosen),
            dir.filePath(c.expected));
        EXPECT_EQ(chosen, c.filter);
    }
    // Preset by the caller, without the user touching the filter.
    whenDialogShows([](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("Таблица"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QString preset = QStringLiteral("Таблица CSV (*.csv)");
    EXPECT_EQ(
        AskSaveFileName(nullptr, QStringLiteral("Сохранить"), filters, dir.path(), QStringLiteral("txt"), &preset),
        dir.filePath(QStringLiteral("Таблица.csv")));
}

TEST(FileDialogReal, PictureDialogPreviewsTheHighlightedFile)
{
    QTemporaryDir dir;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(image.save(path));
    bool previewed = false;
    whenDialogShows([&](QFileDialog* dialog) {
        auto* preview = dialog->findChild<QLabel*>(QStringLiteral("imgPreview"));
        ASSERT_NE(preview, nullptr);
        dialog->selectFile(path);
        emit dialog->currentChanged(path);
        previewed = !preview->pixmap().isNull() && preview->pixmap().size() == QSize(40, 30);
        dialog->reject();
    });
    EXPECT_TRUE(AskPictureFileName(nullptr, QStringLiteral("Рисунок"), QStringLiteral("Рисунки (*.png)"), dir.path())
                    .isEmpty());
    EXPECT_TRUE(previewed);
}

// An open dialog that asks for the filter: the first is chosen at first, and the one the user picks comes back.
TEST(FileDialogReal, OpenDialogGivesBackTheChosenFilter)
{
    QTemporaryDir dir;
    WriteFileBytesForDialog(dir.filePath(QStringLiteral("банк.txt")));
    const QString filters = QStringLiteral("По содержимому (*.gift *.txt *.xml);;GIFT (*.gift *.txt);;Aiken (*.txt)");
    QString first;
    whenDialogShows([&first](QFileDialog* dialog) {
        first = dialog->selectedNameFilter();
        dialog->selectNameFilter(QStringLiteral("Aiken (*.txt)"));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("банк.txt"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QString chosen;
    EXPECT_EQ(AskOpenFileName(nullptr, QStringLiteral("Открыть"), filters, dir.path(), &chosen),
              dir.filePath(QStringLiteral("банк.txt")));
    EXPECT_EQ(first, QStringLiteral("По содержимому (*.gift *.txt *.xml)"));
    EXPECT_EQ(chosen, QStringLiteral("Aiken (*.txt)"));

    // Cancelled, the filter stays as it was.
    whenDialogShows([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QString kept = QStringLiteral("GIFT (*.gift *.txt)");
    EXPECT_TRUE(AskOpenFileName(nullptr, QStringLiteral("Открыть"), filters, dir.path(), &kept).isEmpty());
    EXPECT_EQ(kept, QStringLiteral("GIFT (*.gift *.txt)"));
}

TEST_F(FileDialogScriptTest, AnOpenDialogTakesTheScriptedFilter)
{
    FileDialogScript::answer(QStringLiteral("/tmp/b.txt"), QStringLiteral("Aiken (*.txt)"));
    FileDialogScript::answer(QStringLiteral("/tmp/c.txt"));
    QString filter;
    EXPECT_EQ(AskOpenFileName(nullptr, QStringLiteral("x"), QStringLiteral("A (*);;Aiken (*.txt)"), QString(), &filter),
              QStringLiteral("/tmp/b.txt"));
    EXPECT_EQ(filter, QStringLiteral("Aiken (*.txt)"));
    filter.clear();
    EXPECT_EQ(AskOpenFileName(nullptr, QStringLiteral("x"), QStringLiteral("A (*);;Aiken (*.txt)"), QString(), &filter),
              QStringLiteral("/tmp/c.txt"));
    EXPECT_TRUE(filter.isEmpty());
}
