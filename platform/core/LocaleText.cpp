#include "LocaleText.h"

#include "Cp1251.h"

#include <QLocale>

namespace {

QLocale russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

QLocale textLocale()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return russian();
    return system;
}

bool framesZone(QChar c)
{
    return c.isSpace() || c == u',' || c == u'(' || c == u'[';
}

// The long time format without its time zone ("t" outside quotes), and without the blanks, comma or brackets
// that only framed it ("H:mm:ss (t)", "HH:mm:ss, t"): the moment is a local time.
QString timeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't') {
            out += c;
            continue;
        }
        while (i + 1 < format.size() && format.at(i + 1) == u't')
            ++i;
        while (!out.isEmpty() && framesZone(out.back()))
            out.chop(1);
        while (i + 1 < format.size() &&
               (format.at(i + 1).isSpace() || format.at(i + 1) == u')' || format.at(i + 1) == u']'))
            ++i;
        if (i + 1 < format.size() && !out.isEmpty())
            out += u' ';
    }
    return out.trimmed();
}

QString textIn(const QLocale& locale, const QDateTime& moment)
{
    const QString date = locale.toString(moment.date(), QLocale::ShortFormat);
    if (moment.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(moment.time(), timeFormat(locale));
}

} // namespace

QString DateTimeText(const QDateTime& moment)
{
    const QString text = textIn(textLocale(), moment);
    // The statistics record keeps the text in code page 1251: digits of another script, or the marks of a
    // locale that 1251 cannot hold, would reach it as question marks.
    return FitsCp1251(text) ? text : textIn(russian(), moment);
}
