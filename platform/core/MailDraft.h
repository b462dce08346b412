#pragma once

#include <QString>
#include <QUrl>

// A "mailto:" address for a new message with the given subject and body. Every character of the subject and
// the body outside the unreserved set is percent-encoded (UTF-8), so "&", "?", "#", "%", "+" or a line break
// in them reach the mail program as text and cannot cut the message or start another header.
QUrl MailDraftUrl(const QString& address, const QString& subject, const QString& body);
