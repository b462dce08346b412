#include "Judging.h"

#include "TextUtils.h"

namespace Judging {

namespace {

const AnsiString kListSeparator(",\r\n");

AnsiString quoted(const AnsiString& text)
{
    return '"' + text + '"';
}

void appendListed(AnsiString& list, const AnsiString& item)
{
    if (!list.isEmpty())
        list += kListSeparator;
    list += quoted(item);
}

TPrepared prepareSingleChoice(const TTestQuestion& question)
{
    TPrepared p;
    for (const TAnswer& a : question.Answers) {
        if (a.Value > p.MaxPoints) {
            p.MaxPoints = a.Value;
            p.RightAnswerText = quoted(a.Text);
        } else if (a.Value == p.MaxPoints) {
            appendListed(p.RightAnswerText, a.Text);
        }
    }
    return p;
}

TPrepared preparePositive(const TTestQuestion& question, bool showSynonyms)
{
    TPrepared p;
    for (const TAnswer& a : question.Answers) {
        if (a.Value <= 0)
            continue;
        p.MaxPoints += a.Value;
        appendListed(p.RightAnswerText, showSynonyms ? SynonymsForDisplay(a.Text) : a.Text);
    }
    return p;
}

TJudgement bySum(qint32 sum, qint32 maxPoints)
{
    TJudgement j;
    j.Points = LargerOf(0, sum);
    if (j.Points == maxPoints)
        j.Outcome = TOutcome::Right;
    else if (j.Points > 0)
        j.Outcome = TOutcome::Partial;
    else
        j.Outcome = TOutcome::Wrong;
    return j;
}

} // namespace

TPrepared Prepare(const TTestQuestion& question)
{
    switch (question.Kind) {
    case qkSingleChoice:
        return prepareSingleChoice(question);
    case qkMultipleChoice:
        return preparePositive(question, false);
    case qkKeyed:
        return preparePositive(question, true);
    }
    return {};
}

AnsiString NormalForm(const AnsiString& text)
{
    AnsiString framed = CollapseBlanks(text);
    framed.prepend(' ');
    framed.append(' ');
    return UpperCase1251(framed);
}

bool FoundIn(const AnsiString& needle, const AnsiString& haystack)
{
    return NormalForm(haystack).contains(NormalForm(needle));
}

TJudgement JudgeSingleChoice(qint32 value, qint32 maxPoints)
{
    return {value, value == maxPoints ? TOutcome::Right : TOutcome::Wrong};
}

TJudgement JudgeMultipleChoice(const TTestQuestion& question, const AnsiString& chosenText, qint32 maxPoints)
{
    const AnsiString chosen = NormalForm(chosenText);
    qint32 sum = 0;
    for (const TAnswer& a : question.Answers)
        if (chosen.contains(NormalForm(a.Text)))
            sum += a.Value;
    return bySum(sum, maxPoints);
}

TJudgement JudgeKeyedAnswer(const TTestQuestion& question, const AnsiString& typedText, qint32 maxPoints)
{
    const AnsiString typed = NormalForm(typedText);
    qint32 sum = 0;
    for (const TAnswer& key : question.Answers) {
        const QList<AnsiString> synonyms = SplitSynonyms(key.Text);
        for (const AnsiString& synonym : synonyms) {
            if (typed.contains(NormalForm(synonym))) {
                sum += key.Value;
                break;
            }
        }
    }
    return bySum(sum, maxPoints);
}

std::optional<TFeedback> Feedback(TOutcome outcome, const AnsiString& rightAnswerText)
{
    const QString right = FromCp1251(rightAnswerText);
    switch (outcome) {
    case TOutcome::Right:
        return TFeedback{QStringLiteral("Ответ:\r\n") + right, QStringLiteral("Правильно!"), TFeedbackKind::Success};
    case TOutcome::Partial:
        return TFeedback{QStringLiteral("Полный вариант ответа:\r\n") + right,
                         QStringLiteral("Вы не полностью ответили на вопрос."), TFeedbackKind::Partial};
    case TOutcome::Wrong:
        return TFeedback{QStringLiteral("Правильный ответ:\r\n") + right, QStringLiteral("Неверный ответ"),
                         TFeedbackKind::Failure};
    case TOutcome::TimedOut:
        return TFeedback{QStringLiteral("Ответ:\r\n") + right, QStringLiteral("Время вышло!"), TFeedbackKind::Failure};
    case TOutcome::None:
        break;
    }
    return std::nullopt;
}

QList<AnsiString> RevealedKeys(const TTestQuestion& question)
{
    QList<AnsiString> keys;
    for (const TAnswer& key : question.Answers)
        if (key.Value > 0)
            keys.append(FirstSynonym(key.Text));
    return keys;
}

} // namespace Judging
