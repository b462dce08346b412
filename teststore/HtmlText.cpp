#include "HtmlText.h"

#include <QHash>

namespace {

// Tags after which the text goes on as a new line: a blank in the one-line texts of the model.
bool breaksLine(QStringView name)
{
    static const QStringList names = {
        QStringLiteral("br"), QStringLiteral("p"),   QStringLiteral("div"),       QStringLiteral("li"),
        QStringLiteral("ul"), QStringLiteral("ol"),  QStringLiteral("tr"),        QStringLiteral("td"),
        QStringLiteral("th"), QStringLiteral("h1"),  QStringLiteral("h2"),        QStringLiteral("h3"),
        QStringLiteral("h4"), QStringLiteral("h5"),  QStringLiteral("h6"),        QStringLiteral("table"),
        QStringLiteral("hr"), QStringLiteral("pre"), QStringLiteral("blockquote")};
    for (const QString& n : names)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const QHash<QString, char16_t>& namedReferences()
{
    static const QHash<QString, char16_t> table = {
        {QStringLiteral("amp"), u'&'},   {QStringLiteral("lt"), u'<'},     {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'},  {QStringLiteral("apos"), u'\''},  {QStringLiteral("nbsp"), u' '},
        {QStringLiteral("laquo"), u'«'}, {QStringLiteral("raquo"), u'»'},  {QStringLiteral("mdash"), u'—'},
        {QStringLiteral("ndash"), u'–'}, {QStringLiteral("hellip"), u'…'}, {QStringLiteral("copy"), u'©'},
        {QStringLiteral("deg"), u'°'},   {QStringLiteral("plusmn"), u'±'}, {QStringLiteral("times"), u'×'},
        {QStringLiteral("bull"), u'•'},  {QStringLiteral("lsquo"), u'‘'},  {QStringLiteral("rsquo"), u'’'},
        {QStringLiteral("ldquo"), u'“'}, {QStringLiteral("rdquo"), u'”'},  {QStringLiteral("bdquo"), u'„'},
        {QStringLiteral("euro"), u'€'},  {QStringLiteral("sect"), u'§'},   {QStringLiteral("micro"), u'µ'},
        {QStringLiteral("middot"), u'·'}};
    return table;
}

// The character of a reference "&...;" starting at i, or a null QChar; end is set past the ';'.
QChar reference(QStringView html, qsizetype i, qsizetype& end)
{
    const qsizetype semicolon = html.indexOf(u';', i + 1);
    if (semicolon < 0 || semicolon - i > 10)
        return {};
    const QStringView body = html.mid(i + 1, semicolon - i - 1);
    end = semicolon + 1;
    if (body.startsWith(u'#')) {
        bool ok = false;
        const uint code = (body.size() > 1 && (body.at(1) == u'x' || body.at(1) == u'X')) ? body.mid(2).toUInt(&ok, 16)
                                                                                          : body.mid(1).toUInt(&ok, 10);
        // Beyond the 16-bit plane no 1251 byte exists anyway; the replacement character makes that seen.
        if (!ok || code == 0 || code > 0x10FFFF)
            return {};
        return code > 0xFFFF ? QChar(QChar::ReplacementCharacter) : QChar(char16_t(code));
    }
    const auto it = namedReferences().find(body.toString());
    return it == namedReferences().end() ? QChar() : QChar(*it);
}

// Skips past the closing tag of a raw-text element (script, style); the end of the text when there is none.
qsizetype skipRawText(QStringView html, qsizetype from, QStringView name)
{
    const QString closing = QStringLiteral("</") + name.toString();
    const qsizetype at = html.indexOf(closing, from, Qt::CaseInsensitive);
    if (at < 0)
        return html.size();
    const qsizetype gt = html.indexOf(u'>', at);
    return gt < 0 ? html.size() : gt + 1;
}

} // namespace

QString HtmlToPlainText(QStringView html)
{
    QString out;
    out.reserve(html.size());
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c == u'<') {
            if (html.mid(i, 4) == u"<!--") {
                const qsizetype end = html.indexOf(u"-->", i + 4);
                i = end < 0 ? html.size() : end + 3;
                continue;
            }
            const qsizetype gt = html.indexOf(u'>', i + 1);
            if (gt < 0) { // a lone "<" is text
                out += c;
                ++i;
                continue;
            }
            qsizetype n = i + 1;
            if (n < gt && html.at(n) == u'/')
                ++n;
            qsizetype nameEnd = n;
            while (nameEnd < gt && html.at(nameEnd).isLetterOrNumber())
                ++nameEnd;
            const QStringView name = html.mid(n, nameEnd - n);
            const bool closing = html.at(i + 1) == u'/';
            i = gt + 1;
            if (!closing &&
                (name.compare(u"script", Qt::CaseInsensitive) == 0 || name.compare(u"style", Qt::CaseInsensitive) == 0))
                i = skipRawText(html, i, name);
            else if (breaksLine(name))
                out += u' ';
            continue;
        }
        if (c == u'&') {
            qsizetype end = i;
            const QChar r = reference(html, i, end);
            if (!r.isNull()) {
                out += r;
                i = end;
                continue;
            }
        }
        // Plain text up to the next tag or reference goes in at once.
        qsizetype end = i + 1;
        while (end < html.size() && html.at(end) != u'<' && html.at(end) != u'&')
            ++end;
        out += html.mid(i, end - i);
        i = end;
    }
    return out.simplified();
}

QString EscapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}
