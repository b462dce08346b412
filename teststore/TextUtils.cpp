/*
 * Cleans, joins, splits and cuts byte strings that serve as names, answers and paths, and reads
 * picture files. The text functions return a new value and leave their argument as it was. They
 * work byte by byte, which suits a single-byte code page. A keyed answer stays one string until it
 * is split or shown.
 */
#include "TextUtils.h"

#include "VelmError.h"

#include <QFile>

AnsiString SanitizeFileName(const AnsiString& text)
{
    static const AnsiString forbidden(":\\/.#&?*");
    AnsiString out = text;
    for (char& c : out)
        if (forbidden.contains(c))
            c = '_';
    return out;
}

AnsiString JoinLines(const QList<AnsiString>& lines, bool withBlanks)
{
    AnsiString out;
    for (const AnsiString& line : lines) {
        if (out.isEmpty()) {
            out = line;
        } else {
            // An empty line in the middle still gets its blank: "a", "", "b" give "a" and "b" with
            // two blanks between.
            if (withBlanks)
                out += ' ';
            out += line;
        }
    }
    return out;
}

AnsiString CollapseBlanks(const AnsiString& text)
{
    // Written through a pointer: every answer of every question passes here when a test is checked.
    const qsizetype size = text.size();
    const char* const s = text.constData();
    // Each byte read writes at most one, so a buffer of the text's size is enough and is cut to
    // length at the end.
    AnsiString out(size, Qt::Uninitialized);
    char* const start = out.data();
    char* d = start;
    char last = ' '; // as if a blank came first, so that leading blanks go
    // In "a", two blanks, "b", two blanks, the blanks at 1 and 4 stay and those at 2 and 5 go.
    for (qsizetype i = 0; i < size; ++i) {
        const char c = s[i];
        if (c != ' ')
            *d++ = last = c;
        else if (last != ' ' && i != size - 1)
            *d++ = last = ' ';
    }
    out.truncate(d - start);
    return out;
}

AnsiString FrameWithBlanks(const AnsiString& text)
{
    return ' ' + text + ' ';
}

AnsiString FirstSynonym(const AnsiString& text)
{
    const qsizetype at = text.indexOf(SynonymSeparator);
    return at < 0 ? text : text.left(at);
}

AnsiString SynonymsForDisplay(const AnsiString& text)
{
    static const AnsiString display = ToCp1251(QStringLiteral(" |или| "));
    AnsiString out = text;
    return out.replace(SynonymSeparator, display);
}

QList<AnsiString> SplitSynonyms(const AnsiString& text)
{
    // A text without the separator comes back as one element.
    return text.split(SynonymSeparator);
}

qint32 LargerOf(qint32 a, qint32 b)
{
    return a > b ? a : b;
}

qint32 SmallerOf(qint32 a, qint32 b)
{
    return a < b ? a : b;
}

AnsiString BareFileName(const AnsiString& path)
{
    // With no separator cut stays -1 and the whole path is returned. "C:\pics\a.bmp" cuts at 7 and
    // gives "a.bmp"; a path that ends in a separator gives an empty name.
    qsizetype cut = -1;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char c = path.at(i);
        if (c == '/' || c == '\\' || c == ':')
            cut = i;
    }
    return path.mid(cut + 1);
}

QString BareFileName(const QString& path)
{
    qsizetype cut = -1;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == u'/' || c == u'\\' || c == u':')
            cut = i;
    }
    return path.mid(cut + 1);
}

QString WorkingFolderPath()
{
    return ProcessWorkingFolder();
}

QByteArray ReadPictureFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelmError(QStringLiteral("Не удалось прочитать файл рисунка %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own; a short or empty array may come from an error, so
    // the file's state decides.
    if (file.error() != QFileDevice::NoError)
        throw VelmError(QStringLiteral("Не удалось прочитать файл рисунка %1: %2").arg(path, file.errorString()));
    return bytes;
}
