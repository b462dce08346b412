#include "MailDraft.h"

QUrl MailDraftUrl(const QString& address, const QString& subject, const QString& body)
{
    const QByteArray query = QByteArrayLiteral("subject=") + QUrl::toPercentEncoding(subject) +
                             QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The address is taken as text too: a "?" or "#" in it is encoded rather than read as a delimiter.
    url.setPath(address, QUrl::DecodedMode);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}
