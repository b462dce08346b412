#include "ExeptionFormUnit.h"

#include "ErrorWindowDriver.h"
#include "InstallSettings.h"
#include "MessageBox.h"
#include "TestSupport.h"
#include "VelmApplication.h"
#include "VelmError.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// Receives the mail drafts the window asks the desktop to open.
class DraftCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> drafts;

public slots:
    void open(const QUrl& url) { drafts.append(url); }
};

TVelmApplication* App()
{
    return static_cast<TVelmApplication*>(qApp);
}

class ErrorWindowTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        WriteFileBytes(pathInProgramFolder(QStringLiteral("Install.ini")),
                       "[Install]\r\nTestSupportAddress=kiosk@school.example\r\n"
                       "EditorSupportAddress=teacher@school.example\r\n");
        Install::Reload();
        m_owner = std::make_unique<QWidget>();
        SetProgramKind(TProgramKind::Test);
        App()->SetExceptionHandler(
            [this](const QString& message) { ApplicationEventsException(m_owner.get(), message); });
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_catcher, "open");
    }

    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        App()->SetExceptionHandler(nullptr);
        m_owner.reset();
        Install::Reload();
        ProgramFolderTest::TearDown();
    }

    static QString FirstLine(const QString& text) { return text.section(u'\n', 0, 0); }

    std::unique_ptr<QWidget> m_owner;
    DraftCatcher m_catcher;
};

TEST_F(ErrorWindowTest, FilterShowsEveryMessageButTheFloatingPointOne)
{
    struct Case
    {
        QString message;
        bool shown;
    };
    const Case cases[] = {
        {QStringLiteral("Invalid floating point operation"), false},
        {QStringLiteral("Invalid floating point operation."), true},
        {QStringLiteral("invalid floating point operation"), true},
        {QStringLiteral("Не удалось записать файл «/tmp/x/Statistic.dat»"), true},
        {QStringLiteral("Access violation & more ? #1 100%"), true},
    };
    for (const Case& c : cases) {
        QString description;
        QPointer<TfException> seen;
        ErrorWindowWatch watch([&](TfException* window) {
            seen = window;
            description = DescriptionOf(window);
            EXPECT_EQ(window->parentWidget(), m_owner.get());
            EXPECT_TRUE(window->isModal());
            ClickButton(window, "btnContinue");
        });
        ApplicationEventsException(m_owner.get(), c.message);
        EXPECT_EQ(watch.fired(), c.shown) << c.message.toStdString();
        if (c.shown) {
            EXPECT_EQ(FirstLine(description), c.message);
        }
        // The window is gone once the filter returns.
        EXPECT_TRUE(seen.isNull());
        EXPECT_TRUE(m_owner->findChildren<TfException*>().isEmpty());
    }
}

TEST_F(ErrorWindowTest, ErrorWhileAWindowIsUpGetsAWindowOfItsOwnAboveIt)
{
    QPointer<TfException> first;
    QPointer<TfException> second;
    QString secondText;
    bool firstActiveAgain = false;
    std::unique_ptr<ErrorWindowWatch> inner;
    ErrorWindowWatch outer([&](TfException* window) {
        first = window;
        inner = std::make_unique<ErrorWindowWatch>(
            [&](TfException* above) {
                second = above;
                secondText = DescriptionOf(above);
                // The first window is still up underneath; it is closed once this one has gone.
                EXPECT_FALSE(first.isNull());
                QTimer::singleShot(0, [&] {
                    firstActiveAgain = QApplication::activeModalWidget() == first.data();
                    if (first)
                        ClickButton(first, "btnContinue");
                });
                ClickButton(above, "btnContinue");
            },
            window);
        // A timer of the program fails while the window is shown.
        QTimer::singleShot(0, [] { throw VelmError(QStringLiteral("Второй сбой")); });
    });
    ApplicationEventsException(m_owner.get(), QStringLiteral("Первый сбой"));

    ASSERT_TRUE(inner && inner->fired());
    EXPECT_EQ(FirstLine(secondText), QStringLiteral("Второй сбой"));
    EXPECT_TRUE(firstActiveAgain);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST_F(ErrorWindowTest, ContinueClosesTheWindowWithOk)
{
    TfException window(m_owner.get(), TProgramKind::Editor);
    ErrorWindowWatch watch([](TfException* shown) { ClickButton(shown, "btnContinue"); });
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_TRUE(watch.fired());
}

TEST_F(ErrorWindowTest, MailDraftCarriesTheWholeDescription)
{
    struct Case
    {
        TProgramKind kind;
        QString address;
    };
    const Case cases[] = {
        {TProgramKind::Test, QStringLiteral("kiosk@school.example")},
        {TProgramKind::Editor, QStringLiteral("teacher@school.example")},
    };
    for (const Case& c : cases) {
        m_catcher.drafts.clear();
        TfException window(m_owner.get(), c.kind);
        window.AddMessage(QStringLiteral("Ошибка чтения «a&b.tst»?"));
        window.show();
        auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("mmInfo"));
        auto* send = window.findChild<QPushButton*>(QStringLiteral("btnSend"));
        ASSERT_TRUE(memo && send);
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(memo, Qt::Key_Return);
        TypeText(memo, QStringLiteral("Нажал & ? # %41 + на вопросе 3"));
        QTest::keyClick(memo, Qt::Key_Return);
        TypeText(memo, QStringLiteral("subject=x&body=y"));

        QTest::mouseClick(send, Qt::LeftButton);
        ASSERT_EQ(m_catcher.drafts.size(), 1);
        const QUrl draft = m_catcher.drafts.front();
        EXPECT_EQ(draft.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(draft.path(), c.address);
        EXPECT_FALSE(draft.hasFragment());
        const QUrlQuery query(draft);
        EXPECT_EQ(query.queryItems().size(), 2);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                  QStringLiteral("Ошибка в программе тестирования"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                  QStringLiteral("Произошла ошибка Ошибка чтения «a&b.tst»?\r\nНажал & ? # %41 + на вопросе 3\r\n"
                                 "subject=x&body=y"));

        // Once per window.
        EXPECT_FALSE(send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        EXPECT_EQ(m_catcher.drafts.size(), 1);
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_F(ErrorWindowTest, MailProgramThatCannotBeOpenedIsToldWithTheAddress)
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    TfException window(m_owner.get(), TProgramKind::Test);
    window.AddMessage(QStringLiteral("сбой"));
    MessageScript::begin();
    ClickButton(&window, "btnSend");
    // The offscreen platform opens no addresses at all.
    const auto shown = MessageScript::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral("kiosk@school.example")));
    EXPECT_EQ(shown[0].owner, &window);
}

TEST_F(ErrorWindowTest, EachProgramHasItsTextAndNothingIsClipped)
{
    struct Case
    {
        TProgramKind kind;
        QString text;
        QSize drawn;
    };
    const Case cases[] = {
        {TProgramKind::Editor,
         QStringLiteral("C глубоким прискорбием хочется отметить, что программа настройки и создания тестов "
                        "совершила ошибку...  Это в очередной раз доказывает , что нет совершенных программ. Но "
                        "вы можете поспособствовать уменьшению числа ошибок, если подробно опишите ситуацию, при "
                        "которой Вам посчасливилось лицезреть сие окно."),
         QSize(468, 167)},
        {TProgramKind::Test,
         QStringLiteral("ВНИМАНИЕ! В процессе работы программы произошел сбой! Если Вы проходили тестирование, то "
                        "вполне вероятно, что результаты теста не будут сохранены или же будут искажены. "
                        "Рекомендуется закрыть программу и запустить ее снова. Если ошибка повторяется, то "
                        "убедительная просьба послать письмо разработчику с описанием ошибки, приведенным ниже, а "
                        "также с подробным изложением действий, приведших к ошибке."),
         QSize(468, 177)},
    };
    for (const Case& c : cases) {
        TfException window(m_owner.get(), c.kind);
        window.show();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Ошибка в программе"));
        const auto* text = window.findChild<QLabel*>(QStringLiteral("lbIndo"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.text);
        EXPECT_GE(window.minimumWidth(), c.drawn.width());
        EXPECT_GE(window.minimumHeight(), c.drawn.height());

        // Smallest the window can be: every text still fits.
        window.resize(1, 1);
        QApplication::sendPostedEvents();
        EXPECT_GE(text->width(), 415);
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        const auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("mmInfo"));
        EXPECT_GE(memo->width(), 417);
        EXPECT_GE(memo->height(), 41);
        const std::pair<const char*, QString> buttons[] = {
            {"btnSend", QStringLiteral("Создать заготовку письма")},
            {"btnHalt", QStringLiteral("Закрыть программу")},
            {"btnContinue", QStringLiteral("Продолжить работу")},
        };
        for (const auto& [name, caption] : buttons) {
            const auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->text(), caption);
            EXPECT_GE(button->width(), button->sizeHint().width()) << name;
            EXPECT_TRUE(window.rect().contains(button->geometry())) << name;
        }
    }
}

} // namespace

#include "ExeptionFormTest.moc"
