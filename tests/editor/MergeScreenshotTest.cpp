// Puts the merge window and the question choice window with the sample tests on a real X display and
// photographs the screen, for a look by eye. Run by hand under Xvfb with a window manager:
//   Xvfb :17 -screen 0 1280x1024x24 -noreset & DISPLAY=:17 openbox &
//   QT_QPA_PLATFORM=xcb DISPLAY=:17 VELM_SHOT_DIR=/tmp editor_merge_tests --gtest_filter='*MergeScreenshot*'

#include "MergeFormUnit.h"

#include "Container.h"
#include "ExportQuestsFormUnit.h"

#include "MergeFixture.h"
#include "ModalDriver.h"

#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace editor;

namespace {

// Fills the catalogue with the sample tests and drives one whole merge, saving pictures of the
// question choice window, the filled merge window and the window while it packs. SetUp turns the
// samples into m_rows, and the test then selects rows by position in that list. The new test
// dialog is replaced by a function with a fixed answer, so the run needs no hand on the mouse.
// Apart from the pictures, the one thing checked is the number of questions in the result.
class MergeScreenshotTest : public MergeFixture
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb") || qEnvironmentVariableIsEmpty("VELM_SHOT_DIR"))
            GTEST_SKIP() << "needs an X display and VELM_SHOT_DIR";
        MergeFixture::SetUp();
        const QDir samples(QStringLiteral(VELM_INSTALL_DIR "/Tests"));
        // Sorting by name fixes the row numbers the test uses: row 0 needs at least five questions
        // and row 1 at least four.
        for (const QString& name : samples.entryList({QStringLiteral("*.tst")}, QDir::Files, QDir::Name)) {
            QFile::copy(samples.filePath(name), catalogued(name));
            AnsiString caption;
            AnsiString description;
            ASSERT_TRUE(ReadContainerHeader(catalogued(name), caption, description));
            m_rows.append({name, FromCp1251(caption), FromCp1251(description)});
        }
        ASSERT_FALSE(m_rows.isEmpty()) << "build the samples first";
    }

    static void shoot(const QString& name)
    {
        // Waiting runs the event loop, so pending paints reach the screen before the blocking grab
        // of the root window.
        QTest::qWait(300);
        const QString path = qEnvironmentVariable("VELM_SHOT_DIR") + u'/' + name + QStringLiteral(".png");
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    }
};

} // namespace

TEST_F(MergeScreenshotTest, BothWindowsWithTheSamples)
{
    TfMerge window(nullptr, m_rows, catalogueFolder(), [](QWidget*, const TNewTestPresets&) {
        return std::optional<TNewTestAnswer>(TNewTestAnswer{QStringLiteral("Итог"), QStringLiteral("Сборный"), {}, {}});
    });
    window.show();
    QListWidget* tests = Control<QListWidget>(&window, "lvTests");
    const auto insert = [&](int row, QList<int> rows, bool move, const QString& shot) {
        tests->clearSelection();
        tests->item(row)->setSelected(true);
        // Queued before btnInsertClick, which does not return until the choice window closes.
        OnModal<TfExportQuests>([rows, move, shot](TfExportQuests* choice) {
            auto* list = Control<QListWidget>(choice, "lvQuestions");
            for (int r : rows)
                list->item(r)->setSelected(true);
            if (move)
                Control<QRadioButton>(choice, "rbMove")->setChecked(true);
            if (!shot.isEmpty())
                shoot(shot);
            choice->btnOkClick();
        });
        window.btnInsertClick();
    };
    insert(1, {0, 2, 3}, true, QStringLiteral("export-quests"));
    insert(0, {1, 4}, false, {});
    shoot(QStringLiteral("merge"));
    // The hook runs in the middle of the writing, which is the moment the wait panel is up.
    window.SetStepHook([](TMergeStep step, const QString&) {
        if (step == TMergeStep::PackResult)
            shoot(QStringLiteral("merge-wait"));
    });
    window.btnNextClick();
    // Three questions moved from row 1 and two copied from row 0 make five.
    EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")).size(), 5);
}
