#include "RunWindowsFixture.h"

#include "AnsMemo.h"
#include "AnswersFormUnit.h"
#include "AnswersFormUnitEx.h"
#include "FloatingForm.h"
#include "InputAnswerFormUnit.h"
#include "PictureFormUnit.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

using namespace kiosk;

// Puts a question of each kind on a real X display and photographs the screen, for a look at the windows
// by eye. Run by hand: Xvfb :99 -screen 0 1024x768x24 -noreset &, then
//   QT_QPA_PLATFORM=xcb DISPLAY=:99 VELM_SHOT_DIR=/tmp testwindows_tests --gtest_also_run_disabled_tests
//       --gtest_filter='*Screenshot*'
class ScreenshotTest : public RunWindowsTest
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X display";
        RunWindowsTest::SetUp();
        SetGlidePause(5);
        m_background = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        m_background->setStyleSheet(QStringLiteral("background: black"));
        m_background->setGeometry(0, 0, 1024, 768);
        m_background->show();
        auto* bar = new QVBoxLayout(m_run.get());
        bar->addWidget(new QLabel(QStringLiteral("ФИО: Иванов Иван Иванович    ГРУППА: 11-Б    Вопрос 3 из 10")));
        m_run->show();
    }

    QString drawPicture() const
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::darkBlue, 3));
        painter.drawEllipse(QPoint(160, 110), 90, 90);
        painter.drawLine(70, 110, 250, 110);
        painter.drawLine(160, 20, 160, 200);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 205, 320, 30), Qt::AlignCenter, QStringLiteral("Рис. 1. Окружность и оси"));
        painter.end();
        const QString path = pathInProgramFolder(QStringLiteral("circle.png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    void shoot(const QString& name)
    {
        QTest::qWait(400);
        const QString folder = qEnvironmentVariable("VELM_SHOT_DIR", QDir::tempPath());
        const QString file = QDir(folder).filePath(name);
        const int code =
            QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
        EXPECT_EQ(code, 0) << file.toStdString();
        EXPECT_TRUE(QFile::exists(file));
    }

    std::unique_ptr<QWidget> m_background;
};

TEST_F(ScreenshotTest, DISABLED_QuestionsOfEveryKind)
{
    const QString figure = drawPicture();

    m_views.Question->ShowQuestion(Cp("Какая из линий на рисунке является диаметром окружности?\r\n"
                                      "Выберите один ответ."));
    m_views.Picture->SetRightLimit(1024 - 20 - m_views.Single->ViewWidth());
    m_views.Picture->ShowPicture(figure);
    m_views.Single->SetRowLimit(6);
    m_views.Single->ClearRows();
    m_views.Single->AddRow(Cp("Горизонтальная линия, проходящая через центр"), 2);
    m_views.Single->AddRow(Cp("Вертикальная линия"), 2);
    m_views.Single->AddRow(Cp("Любая хорда окружности, не проходящая через её центр, если она длиннее радиуса"), 0);
    m_views.Single->AddRow(Cp("Ни одна"), 0);
    m_views.Single->ShowView();
    auto* hovered = single()->findChild<TAnsMemo*>(QStringLiteral("Memo2"));
    ASSERT_NE(hovered, nullptr);
    SendEnter(hovered);
    shoot(QStringLiteral("single.png"));
    SendLeave(hovered);
    m_views.Single->HideView();
    m_views.Picture->HideView();
    m_views.Question->HideView();

    m_views.Question->ShowQuestion(Cp("Какие из перечисленных городов являются столицами государств?"));
    m_views.Multiple->SetRowLimit(7);
    m_views.Multiple->ClearRows();
    for (const char* city : {"Москва", "Санкт-Петербург", "Париж\r\n(Франция)", "Нью-Йорк", "Берлин", "Сидней", "Рим",
                             "Оттава", "Барселона"})
        m_views.Multiple->AddRow(Cp(city), 1);
    m_views.Multiple->ShowView();
    multiple()->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
    multiple()->findChild<QCheckBox*>(QStringLiteral("CheckBox3"))->setChecked(true);
    shoot(QStringLiteral("multiple.png"));
    m_views.Multiple->HideView();
    m_views.Question->HideView();

    m_views.Question->ShowQuestion(Cp("Как называется отрезок, соединяющий центр окружности с любой её точкой? "
                                      "Впишите ответ."));
    m_views.Picture->SetRightLimit(1024 - 20 - m_views.Input->ViewWidth());
    m_views.Picture->ShowPicture(figure);
    m_views.Input->ShowView();
    m_views.Input->FocusField();
    TypeText(input()->findChild<QPlainTextEdit*>(QStringLiteral("mmAnswer")), QStringLiteral("Радиус"));
    shoot(QStringLiteral("typed.png"));
    EXPECT_TRUE(input()->isVisible());
}
