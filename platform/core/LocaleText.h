#pragma once

#include <QDateTime>
#include <QString>

// The system's standard text of a moment: the short date, a blank and the long time of the system locale,
// the time left out at exactly midnight; Russian formats where the locale is C or POSIX (19.12.2004 15:30:00),
// and where the locale's text holds characters that code page 1251 cannot hold (the record keeps 1251 bytes).
QString DateTimeText(const QDateTime& moment);
