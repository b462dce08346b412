#pragma once

#include "Cp1251.h"
#include "Folders.h"

#include <QList>

// Joins the synonyms of a keyed answer and separates caption and description in an archive comment.
constexpr char SynonymSeparator = '\xA4';

// Each of the characters :\/.#&?* becomes "_"; the length does not change.
AnsiString SanitizeFileName(const AnsiString& text);

// The lines joined into one text, with one blank between them when withBlanks is set. While the result is
// still empty a line is taken as the whole result, so leading empty lines add nothing.
AnsiString JoinLines(const QList<AnsiString>& lines, bool withBlanks);

// Leading blanks go, runs of blanks become one, a single trailing blank goes (two or more leave one).
AnsiString CollapseBlanks(const AnsiString& text);

// One blank, the text, one blank.
AnsiString FrameWithBlanks(const AnsiString& text);

// The bytes before the first synonym separator, or the whole text.
AnsiString FirstSynonym(const AnsiString& text);

// The text with every synonym separator shown as " |или| ".
AnsiString SynonymsForDisplay(const AnsiString& text);

// The synonyms of a key in stored order, empty ones included.
QList<AnsiString> SplitSynonyms(const AnsiString& text);

qint32 LargerOf(qint32 a, qint32 b);
qint32 SmallerOf(qint32 a, qint32 b);

// The part of a path after its last "/", "\" or ":" (paths may come from Windows).
AnsiString BareFileName(const AnsiString& path);
QString BareFileName(const QString& path);

// A picture file's whole content; raises VelmError naming the file when it cannot be read.
QByteArray ReadPictureFile(const QString& path);

// The store's working folder: this process's own folder under the temporary folder, with a trailing "/".
QString WorkingFolderPath();
