#pragma once

#include "OptionsRules.h" // TimeLimitText: the question windows show time limits as the options do

#include "TestModel.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The rules of the two question windows, free of widgets: what makes a question acceptable, how its
// time limit reads, how its picture fits its frame and how the synonyms of a key spread over lines.
namespace editor {

// One row of an answer frame as typed: the text field and the track bar's position.
struct TRowEntry
{
    AnsiString Text;
    qint16 Value = 0;
};

// The title of every validation message box.
QString ValidationCaption();

// The message of the first failed check of a question in the edit controls, or an empty string when it
// passes. questionText is the text control's whole text, line breaks included.
QString QuestionProblem(const QString& questionText, const QList<TRowEntry>& rows, quint8 kind);

// The stored question: the text control's lines run together with nothing in place of the line breaks.
AnsiString QuestionFromText(const QString& questionText);

// The filled rows as answers, in order: text with collapsed blanks, value as it is.
TAnswers AnswersFromRows(const QList<TRowEntry>& rows);

// Where the picture stands in its frame, stretched: the longer side relative to the frame is 30 pixels
// shorter than the frame and centred. Nothing for a picture without width or height.
std::optional<QRect> FitPicture(QSize picture, QSize frame);

// What a host's answer rows offer to the count rule.
class TRowList
{
public:
    virtual ~TRowList();
    virtual int RowCount() const = 0;
    virtual void AddRow(const AnsiString& text, qint16 value) = 0;
    virtual void DeleteLastRow() = 0;
};

// Adds empty rows of value 0 or removes the last rows until there are count rows.
void FollowCount(TRowList& rows, int count);

// How many synonyms the synonym editor holds.
constexpr int SynonymRowCount = 150;

// The synonyms of a key, one per row: each separator moves to the next row. Exactly rowCount rows; text past
// the last row is not kept.
QList<AnsiString> SynonymRows(const AnsiString& text, int rowCount = SynonymRowCount);

// The non-empty rows joined by single separators.
AnsiString JoinSynonymRows(const QList<AnsiString>& rows);

} // namespace editor
