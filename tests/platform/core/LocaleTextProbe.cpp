// Prints DateTimeText of each moment given (ISO 8601, local time), one per line, in the locale of its
// environment: the system locale is read once per process, so each locale needs a process of its own.

#include "LocaleText.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& argument : app.arguments().mid(1)) {
        const QDateTime moment = QDateTime::fromString(argument, Qt::ISODateWithMs);
        std::printf("%s\n", DateTimeText(moment).toUtf8().constData());
    }
    return 0;
}
