#pragma once

#include <QDateTime>
#include <QString>

// The system's standard text of a moment: the short date, a blank and the long time of the system locale,
// the time left out at exactly midnight; Russian formats where the locale is C or POSIX (19.12.2004 15:30:00).
QString DateTimeText(const QDateTime& moment);
