#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A question as GIFT, Aiken and Moodle XML hold it, in Unicode, before it is fitted into the model (or after it
// was taken out of it). The readers and writers of the formats know only this form.

struct TForeignAnswer
{
    QString Text;
    double Percent = 0; // the share of the question's grade, -100 to 100

    bool operator==(const TForeignAnswer&) const = default;
};

enum class TForeignKind
{
    SingleChoice,
    MultipleChoice,
    ShortAnswer,
    Unsupported
};

struct TForeignQuestion
{
    int Number = 0; // position among the file's questions from 1; categories are not counted
    QString Title;
    TForeignKind Kind = TForeignKind::Unsupported;
    QString Unsupported; // why the model cannot hold it (its foreign kind, a broken answer block)
    QString Text;        // plain text; line breaks are left for the model's fitting to join
    QList<TForeignAnswer> Answers;
    // The test's own values of a choice question's answers, which Moodle's grades cannot always give back (3
    // and 7 go out as 40 % and 100 %): written beside the answers and read back when the file still has them.
    QList<int> Values;
    double DefaultGrade = 1;
    QString PictureName; // the picture's own file name in the foreign file
    QByteArray Picture;  // its bytes (reading)
    QString PicturePath; // its file (writing), read only while the question is written
    QStringList Notes;   // what the reader left out: a second picture, a picture too large
};

// Receives each question as soon as it is read, so a large file never has to be held whole.
using TForeignSink = std::function<void(TForeignQuestion&&)>;

// A number as the formats write it: fixed decimals, trailing zeros and point dropped, no "-0".
inline QString ForeignNumberText(double value, int decimals)
{
    QString t = QString::number(value, 'f', decimals);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}
