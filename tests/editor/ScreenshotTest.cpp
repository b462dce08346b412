// Puts the authoring windows on a real X display and photographs the screen, for a look by eye. Run by hand:
//   Xvfb :16 -screen 0 1280x1024x24 -noreset & DISPLAY=:16 openbox &
//   QT_QPA_PLATFORM=xcb DISPLAY=:16 VELM_SHOT_DIR=/tmp VELM_SAMPLE_TEST=<a .tst> editor_authoring_tests
//       --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'

#include "Container.h"
#include "NewQuestDialogFormUnit.h"
#include "SinonimsFormUnit.h"
#include "TestDialogFormUnit.h"
#include "TestStore.h"
#include "TextUtils.h"

#include "AuthoringFixture.h"

#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace editor;

namespace {

class ScreenshotTest : public AuthoringTest
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X display";
        AuthoringTest::SetUp();
        TestStoreStartup();
    }

    void TearDown() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            return;
        TestStoreShutdown();
        AuthoringTest::TearDown();
    }

    static void shoot(const QString& name)
    {
        QTest::qWait(500);
        const QString file = QDir(qEnvironmentVariable("VELM_SHOT_DIR", QDir::tempPath())).filePath(name);
        EXPECT_EQ(
            QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}), 0);
    }

    TTest sample()
    {
        TTest test;
        const QString path = qEnvironmentVariable("VELM_SAMPLE_TEST");
        if (!path.isEmpty() && UnpackTest(path, test))
            return test;
        test.Questions = {question("Какая фигура изображена на рисунке?", qkSingleChoice,
                                   {{"круг", 5}, {"квадрат", 0}, {"треугольник", -2}}, 3, 125),
                          question("Какие из чисел чётные?", qkMultipleChoice, {{"2", 3}, {"4", 3}, {"7", -2}}, 2),
                          question("Столица России?", qkKeyed, {{"Москва\xC2\xA4столица России", 4}}, 7, 30)};
        test.Questions[0].Picture = ToCp1251(writePicture(QStringLiteral("circle.bmp"), QSize(320, 240)));
        return test;
    }
};

} // namespace

TEST_F(ScreenshotTest, DISABLED_AuthoringWindows)
{
    TfTestDialog dialog;
    dialog.EditedTest() = sample();
    dialog.SetTitle(dialog.Title() + QStringLiteral(" - ") + FromCp1251(dialog.EditedTest().Caption));
    m_driver.on<TfTestDialog>([](TfTestDialog& w) {
        auto* list = w.findChild<QListWidget*>(QStringLiteral("lbQuestions"));
        // One shot of each kind of question the test holds.
        QList<quint8> shown;
        for (int i = 0; i < list->count(); ++i) {
            const quint8 kind = w.EditedTest().Questions.at(i).Kind;
            if (shown.contains(kind))
                continue;
            shown.append(kind);
            list->setCurrentRow(i);
            shoot(QStringLiteral("test-editor-kind%1.png").arg(kind));
        }
        w.reject();
    });
    dialog.EditTest();

    TfNewQuestDialog add;
    add.NewQuestion.Priority = 0;
    add.NewQuestion.TimeLimit = 0;
    m_driver.on<TfNewQuestDialog>([](TfNewQuestDialog& d) {
        shoot(QStringLiteral("new-question.png"));
        d.reject();
    });
    add.EditNewQuestion();

    TfSinonims synonyms;
    synonyms.LoadSynonyms(Cp("Москва\xC2\xA4столица России\xC2\xA4г. Москва"));
    m_driver.on<TfSinonims>([](TfSinonims& s) {
        shoot(QStringLiteral("synonyms.png"));
        s.reject();
    });
    synonyms.EditSynonyms();
}
