#pragma once

#include "TestModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Questions in and out of the formats of the Moodle question bank: GIFT, Aiken and Moodle XML.

enum class TQuestionFormat
{
    Auto, // told from the content
    Gift,
    Aiken,
    MoodleXml
};

// "gift", "aiken" or "moodlexml" (any letter case); nothing for another name.
std::optional<TQuestionFormat> QuestionFormatByName(const QString& name);

// The format a file's first bytes show: XML for a declaration, a document type or a <quiz> root after blanks
// and comments, Aiken for option and ANSWER lines, GIFT for an answer block "{"; Auto when none of them. A
// UTF-16 file is told by its byte-order mark.
TQuestionFormat DetectQuestionFormat(const QByteArray& head);

// One question the import or the export left out or changed, by its number in the file (or test) and title;
// or a line of the file that belonged to no question, by its line number and text.
struct TImportNote
{
    int Number = 0;
    QString Title;
    QString Text;
    int Line = 0; // not 0: the note is of that line, not of a question
};

struct TImportReport
{
    int Read = 0;    // questions in the file (or the test)
    int Written = 0; // questions that came into the test (or the file)
    QList<TImportNote> Skipped;
    QList<TImportNote> Changed;
    int MoreNotes = 0; // notes beyond the first thousand of each list, counted only
    QString Error;     // why the whole file was refused

    // One readable line per note, skipped questions first.
    QStringList Lines() const;
};

// Longest GIFT or Aiken file that is read; Moodle XML is read as a stream and bounded per element instead.
inline constexpr qint64 MaxTextBankBytes = 32 * 1024 * 1024;

// Reads a question bank into a new test: its questions, with the caption taken from the file's name (empty when
// 1251 cannot hold the name) and an empty description. Each embedded picture is written into pictureFolder (which must
// exist) under a name unique there, and the question's Picture is its full path, ready for PackTest. What the model
// cannot hold is left out and noted in the report, never altered unseen. False, with report.Error saying why, when the
// file is missing, too large, of no known format or broken (pictures already written then stay in the folder).
bool ImportQuestions(const QString& path, TQuestionFormat format, const QString& pictureFolder, TTest& out,
                     TImportReport& report);

// Writes the test's questions as Moodle XML or GIFT (UTF-8), replacing the file atomically: single and
// multiple choice as multichoice with fractions from the values, a one-key keyed question as shortanswer,
// the priority as the default grade, the picture embedded (Moodle XML). Questions a format cannot hold are
// noted in the report. Nothing is written when no question can go out (the result is then 0); otherwise the
// result is the number written. Raises VelmError naming the file.
int ExportQuestions(const TTest& test, const QString& path, TQuestionFormat format, TImportReport& report);
