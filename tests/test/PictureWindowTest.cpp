#include "RunWindowsFixture.h"

#include "PictureFormUnit.h"
#include "QuestionFormUnit.h"

#include <QFrame>
#include <QLabel>

using namespace kiosk;

namespace {

constexpr int kSingleChoiceRightLimit = 1024 - 20 - 299;

} // namespace

class PictureWindowTest : public RunWindowsTest
{
protected:
    QLabel* image() const { return picture()->findChild<QLabel*>(QStringLiteral("imgQuest")); }
    QFrame* panel() const { return picture()->findChild<QFrame*>(QStringLiteral("pnlBack")); }

    void show(QSize pictureSize, int rightLimit = kSingleChoiceRightLimit)
    {
        m_views.Question->ShowQuestion(Cp("Что изображено на рисунке?"));
        m_views.Picture->SetRightLimit(rightLimit);
        m_views.Picture->ShowPicture(writePicture(QStringLiteral("picture.png"), pictureSize));
    }
};

TEST_F(PictureWindowTest, SmallPictureGetsItsMarginsAroundIt)
{
    show(QSize(100, 80));
    EXPECT_EQ(picture()->windowTitle(), QStringLiteral("Рисунок к вопросу"));
    EXPECT_TRUE(picture()->PictureLoaded());
    EXPECT_EQ(picture()->frameGeometry().size(), QSize(130, 110));
    EXPECT_EQ(picture()->frameGeometry().top(), question()->frameGeometry().bottom() + 1 + 15);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->geometry(), picture()->rect());
    ASSERT_NE(image(), nullptr);
    const QRect fitted = image()->geometry();
    EXPECT_GE(fitted.left(), 15);
    EXPECT_GE(fitted.top(), 15);
    EXPECT_LE(fitted.right(), panel()->width() - 16);
    EXPECT_LE(fitted.bottom(), panel()->height() - 16);
    EXPECT_NEAR(double(fitted.width()) / fitted.height(), 100.0 / 80.0, 0.02);
    EXPECT_TRUE(image()->hasScaledContents());
}

TEST_F(PictureWindowTest, LargePictureGetsTheLargestWindowAllowed)
{
    show(QSize(2000, 1500));
    const QRect window = picture()->frameGeometry();
    // 15 pixels above the run window, 80 left of the right limit.
    EXPECT_EQ(window.bottom() + 1, 768 - 88 - 15);
    EXPECT_EQ(window.width(), kSingleChoiceRightLimit - 80);
    EXPECT_LT(window.right(), kSingleChoiceRightLimit);
    const QRect fitted = image()->geometry();
    EXPECT_NEAR(double(fitted.width()) / fitted.height(), 2000.0 / 1500.0, 0.01);
    EXPECT_TRUE(QRect(15, 15, panel()->width() - 30, panel()->height() - 30).contains(fitted));
    EXPECT_TRUE(fitted.width() == panel()->width() - 30 || fitted.height() == panel()->height() - 30);
}

TEST_F(PictureWindowTest, TheRightLimitKeepsItClearOfTheTypedAnswerWindow)
{
    const int limit = 1024 - 20 - 384;
    show(QSize(900, 200), limit);
    EXPECT_EQ(picture()->frameGeometry().width(), limit - 80);
    EXPECT_EQ(picture()->RightLimit(), limit);
}

TEST_F(PictureWindowTest, EveryResizeFitsThePictureAgain)
{
    show(QSize(100, 80));
    picture()->resize(300, 200);
    EXPECT_EQ(image()->geometry(), QRect(44, 15, 212, 170));
    picture()->resize(500, 120);
    EXPECT_EQ(image()->geometry(), QRect(194, 15, 112, 90)); // 112.5 rounds to the even 112
}

TEST_F(PictureWindowTest, ThePictureStaysUntilTheQuestionIsOver)
{
    show(QSize(100, 80));
    // The caption's close button sends the same request.
    EXPECT_FALSE(picture()->close());
    EXPECT_TRUE(picture()->isVisible());
    m_views.Picture->HideView();
    EXPECT_FALSE(picture()->isVisible());
}

TEST_F(PictureWindowTest, AFileThatIsNoPictureShowsANoteInItsPlace)
{
    const QString file = pathInProgramFolder(QStringLiteral("broken.bmp"));
    WriteFileBytes(file, "BM this is not a bitmap");
    m_views.Picture->SetRightLimit(kSingleChoiceRightLimit);
    m_views.Picture->ShowPicture(file);
    EXPECT_FALSE(picture()->PictureLoaded());
    EXPECT_TRUE(picture()->isVisible());
    // Laid out like a picture of 220 x 60 pixels.
    EXPECT_EQ(picture()->frameGeometry(), QRect(22, 25 + 153 + 15, 250, 90));
    EXPECT_EQ(image()->text(), QStringLiteral("Рисунок не удалось загрузить"));
    EXPECT_TRUE(image()->pixmap().isNull());

    // The next picture shows again.
    m_views.Picture->HideView();
    m_views.Picture->ShowPicture(writePicture(QStringLiteral("good.png"), QSize(100, 80)));
    EXPECT_TRUE(picture()->PictureLoaded());
    EXPECT_TRUE(image()->text().isEmpty());
    EXPECT_FALSE(image()->pixmap().isNull());
}

TEST_F(PictureWindowTest, AMissingFileShowsTheNoteToo)
{
    m_views.Picture->ShowPicture(pathInProgramFolder(QStringLiteral("missing.jpg")));
    EXPECT_FALSE(picture()->PictureLoaded());
    EXPECT_TRUE(picture()->InPlace());
}
