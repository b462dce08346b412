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
    QString Text;        // plain text; line breaks are left for the model's fitting to join; of an unsupported
                         // question perhaps only its beginning, enough to name it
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

// Receives a line that belongs to no question (its number from 1, its text, why it was left out).
using TForeignLineSink = std::function<void(int line, const QString& text, const QString& why)>;

// Most answers of one question the model holds; a reader stops collecting them past this many.
inline constexpr qsizetype ForeignMaxAnswers = 65535;

// The lines of a text one at a time, never a list of them all: "\r\n", "\n" and a lone "\r" each end a line
// (the empty line after a final line break is not given).
class TForeignLines
{
public:
    explicit TForeignLines(QStringView text) : m_text(text) {}

    bool next(QStringView& line)
    {
        if (m_at >= m_text.size())
            return false;
        qsizetype end = m_at;
        while (end < m_text.size() && m_text[end] != u'\n' && m_text[end] != u'\r')
            ++end;
        line = m_text.sliced(m_at, end - m_at);
        if (end < m_text.size() && m_text[end] == u'\r' && end + 1 < m_text.size() && m_text[end + 1] == u'\n')
            ++end;
        m_at = end + 1;
        ++m_number;
        return true;
    }

    // The number of the line last given, from 1.
    int number() const { return m_number; }

private:
    QStringView m_text;
    qsizetype m_at = 0;
    int m_number = 0;
};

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
