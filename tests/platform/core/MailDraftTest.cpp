#include "MailDraft.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

QString Item(const QUrl& url, const QString& key)
{
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

TEST(MailDraft, SubjectAndBodyArriveWholeWhateverTheyHold)
{
    const QString bodies[] = {
        QStringLiteral("Произошла ошибка Access violation"),
        QStringLiteral("a&b=c&subject=подмена"),
        QStringLiteral("вопрос? ответ #3 #"),
        QStringLiteral("100% и %41 и %zz"),
        QStringLiteral("1+1 = 2"),
        QStringLiteral("первая строка\r\nвторая\r\n\r\n"),
        QStringLiteral(""),
    };
    for (const QString& body : bodies) {
        const QUrl url = MailDraftUrl(QStringLiteral("support@example.org"), QStringLiteral("Тема & ? #"), body);
        // The form the shell gets, read back as a mail program would.
        const QUrl reread = QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode);
        ASSERT_TRUE(reread.isValid()) << body.toStdString();
        EXPECT_EQ(reread.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(reread.path(), QStringLiteral("support@example.org"));
        EXPECT_FALSE(reread.hasFragment()) << body.toStdString();
        EXPECT_EQ(QUrlQuery(reread).queryItems().size(), 2) << body.toStdString();
        EXPECT_EQ(Item(reread, QStringLiteral("subject")), QStringLiteral("Тема & ? #"));
        EXPECT_EQ(Item(reread, QStringLiteral("body")), body);
        // Some mail programs read "+" as a blank; it never appears unencoded.
        EXPECT_FALSE(url.query(QUrl::FullyEncoded).contains(u'+')) << body.toStdString();
    }
}

TEST(MailDraft, DelimitersInTheAddressStayPartOfIt)
{
    const QUrl url = MailDraftUrl(QStringLiteral("odd?name#x@example.org"), QStringLiteral("s"), QStringLiteral("b"));
    const QUrl reread = QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode);
    EXPECT_EQ(reread.path(), QStringLiteral("odd?name#x@example.org"));
    EXPECT_EQ(Item(reread, QStringLiteral("body")), QStringLiteral("b"));
    EXPECT_FALSE(reread.hasFragment());
}

} // namespace
