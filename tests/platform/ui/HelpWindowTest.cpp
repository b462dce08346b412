#include "HelpWindow.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>

namespace {

// Records every address handed to the desktop: the help window must hand none.
class OutsideOpener : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

const char* const kSchemes[] = {"http", "https", "file", "mailto"};

class HelpWindowTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(QDir(programFolder()).mkdir(QStringLiteral("help")));
        WritePage(QStringLiteral("help/ID008.html"),
                  QStringLiteral("<html><body><p>Вход в систему</p>"
                                 "<p><a href=\"ID011.html\">выбор</a></p>"
                                 "<p><a href=\"http://example.org/\">сайт</a></p>"
                                 "<p><a href=\"../secret.html\">выше</a></p>"
                                 "<p><a href=\"file:///etc/hostname\">система</a></p>"
                                 "<p><a href=\"mailto:x@example.org\">почта</a></p>"
                                 "<p><a href=\"#end\">конец</a></p><p><a name=\"end\">низ</a></p></body></html>"));
        WritePage(QStringLiteral("help/ID011.html"), QStringLiteral("<html><body><p>Выбор теста</p></body></html>"));
        WritePage(QStringLiteral("secret.html"), QStringLiteral("<html><body><p>чужая страница</p></body></html>"));
        m_owner = std::make_unique<QWidget>();
        m_owner->show();
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opener, "open");
        HelpScript::begin();
    }

    void TearDown() override
    {
        HelpScript::end();
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        m_owner.reset();
        ProgramFolderTest::TearDown();
    }

    void WritePage(const QString& name, const QString& html)
    {
        WriteFileBytes(pathInProgramFolder(name), html.toUtf8());
    }

    QTextBrowser* HelpWindow() const { return m_owner->findChild<QTextBrowser*>(QStringLiteral("HelpWindow")); }

    static void ClickLink(QTextBrowser* browser, const QString& text)
    {
        const QTextCursor found = browser->document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor inside(browser->document());
        inside.setPosition(found.selectionStart() + 1);
        const QPoint at = browser->cursorRect(inside).center();
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    std::unique_ptr<QWidget> m_owner;
    OutsideOpener m_opener;
};

TEST_F(HelpWindowTest, OneNonModalWindowAboveTheOwnerShowsEachTopic)
{
    ShowHelpTopic(nullptr, QStringLiteral("ID011"));
    ShowHelpTopic(m_owner.get(), QStringLiteral("ID008"));
    QTextBrowser* window = HelpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Справка"));
    EXPECT_TRUE(window->toPlainText().contains(QStringLiteral("Вход в систему")));

    ShowHelpTopic(m_owner.get(), QStringLiteral("ID011"));
    EXPECT_EQ(HelpWindow(), window);
    EXPECT_TRUE(window->toPlainText().contains(QStringLiteral("Выбор теста")));
    int windows = 0;
    for (const QWidget* w : QApplication::topLevelWidgets())
        windows += w->objectName() == QStringLiteral("HelpWindow") ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(HelpScript::topics(),
              (QStringList{QStringLiteral("ID011"), QStringLiteral("ID008"), QStringLiteral("ID011")}));
}

TEST_F(HelpWindowTest, MissingTopicIsSaidSo)
{
    for (const QString& topic : {QStringLiteral("ID999"), QStringLiteral("../secret")}) {
        ShowHelpTopic(m_owner.get(), topic);
        ASSERT_NE(HelpWindow(), nullptr);
        const QString text = HelpWindow()->toPlainText();
        EXPECT_TRUE(text.contains(topic) && text.contains(QStringLiteral("не найден"))) << text.toStdString();
    }
}

TEST_F(HelpWindowTest, LinksLeadOnlyToPagesOfTheHelpFolder)
{
    struct Case
    {
        QString link;
        QString pageAfter;
    };
    const Case cases[] = {
        {QStringLiteral("выбор"), QStringLiteral("Выбор теста")},
        {QStringLiteral("сайт"), QStringLiteral("Вход в систему")},
        {QStringLiteral("выше"), QStringLiteral("Вход в систему")},
        {QStringLiteral("система"), QStringLiteral("Вход в систему")},
        {QStringLiteral("почта"), QStringLiteral("Вход в систему")},
        {QStringLiteral("конец"), QStringLiteral("Вход в систему")},
    };
    for (const Case& c : cases) {
        ShowHelpTopic(m_owner.get(), QStringLiteral("ID008"));
        QTextBrowser* window = HelpWindow();
        ASSERT_NE(window, nullptr);
        ClickLink(window, c.link);
        EXPECT_TRUE(window->toPlainText().contains(c.pageAfter)) << c.link.toStdString();
    }
    EXPECT_TRUE(m_opener.opened.isEmpty());
}

TEST_F(HelpWindowTest, PicturesComeOnlyFromTheHelpFolder)
{
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(pathInProgramFolder(QStringLiteral("help/inside.png"))));
    ASSERT_TRUE(red.save(pathInProgramFolder(QStringLiteral("outside.png"))));
    WritePage(QStringLiteral("help/ID012.html"),
              QStringLiteral("<html><body><img src=\"inside.png\"><img src=\"../outside.png\"></body></html>"));
    ShowHelpTopic(m_owner.get(), QStringLiteral("ID012"));
    QTextDocument* page = HelpWindow()->document();
    const auto picture = [page](const char* name) {
        const QVariant found = page->resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(name)));
        if (found.typeId() == QMetaType::QPixmap)
            return found.value<QPixmap>().toImage();
        if (found.typeId() == QMetaType::QImage)
            return found.value<QImage>();
        return QImage::fromData(found.toByteArray());
    };
    EXPECT_FALSE(picture("inside.png").isNull());
    EXPECT_TRUE(picture("../outside.png").isNull());
    EXPECT_TRUE(picture("file:///etc/hostname").isNull());
}

} // namespace

#include "HelpWindowTest.moc"
