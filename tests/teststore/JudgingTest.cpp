#include "Judging.h"
#include "TextUtils.h"

#include "TestSupport.h"

using namespace Judging;

namespace {

TTestQuestion make(quint8 kind, QList<QPair<const char*, qint16>> answers)
{
    TTestQuestion q;
    q.Kind = kind;
    for (const auto& [text, value] : answers)
        q.Answers.append({Cp(text), value});
    return q;
}

// The chosen text as the multiple-choice window builds it: a blank before each ticked row.
AnsiString chosen(const TTestQuestion& q, QList<int> rows)
{
    AnsiString out;
    for (int r : rows)
        out += ' ' + q.Answers[r].Text;
    return out;
}

} // namespace

TEST(Judging, SingleChoiceWithOneBestAnswer)
{
    const TTestQuestion q = make(qkSingleChoice, {{"a", 0}, {"b", 1}, {"c", 0}});
    const TPrepared p = Prepare(q);
    EXPECT_EQ(p.MaxPoints, 1);
    EXPECT_EQ(p.RightAnswerText, QByteArray("\"b\""));
    EXPECT_EQ(JudgeSingleChoice(1, p.MaxPoints), (TJudgement{1, TOutcome::Right}));
    EXPECT_EQ(JudgeSingleChoice(0, p.MaxPoints), (TJudgement{0, TOutcome::Wrong}));
}

TEST(Judging, SingleChoiceWithTwoBestAnswers)
{
    const TTestQuestion q = make(qkSingleChoice, {{"a", 2}, {"b", 1}, {"c", 2}});
    const TPrepared p = Prepare(q);
    EXPECT_EQ(p.MaxPoints, 2);
    EXPECT_EQ(p.RightAnswerText, QByteArray("\"a\",\r\n\"c\""));
    EXPECT_EQ(JudgeSingleChoice(2, p.MaxPoints).Outcome, TOutcome::Right);
    // Half the weight, yet wrong.
    EXPECT_EQ(JudgeSingleChoice(1, p.MaxPoints), (TJudgement{1, TOutcome::Wrong}));
    EXPECT_EQ(JudgeSingleChoice(-3, p.MaxPoints), (TJudgement{-3, TOutcome::Wrong}));
}

TEST(Judging, SingleChoiceWithoutPositiveAnswerListsNoLeadingComma)
{
    const TTestQuestion q = make(qkSingleChoice, {{"a", 0}, {"b", -1}, {"c", 0}});
    const TPrepared p = Prepare(q);
    EXPECT_EQ(p.MaxPoints, 0);
    EXPECT_EQ(p.RightAnswerText, QByteArray("\"a\",\r\n\"c\""));
}

TEST(Judging, MultipleChoiceCases)
{
    const TTestQuestion q = make(qkMultipleChoice, {{"один", 1}, {"два", 1}, {"три", -1}});
    const TPrepared p = Prepare(q);
    EXPECT_EQ(p.MaxPoints, 2);
    EXPECT_EQ(p.RightAnswerText, Cp("\"один\",\r\n\"два\""));
    struct Case
    {
        QList<int> ticked;
        TJudgement expected;
    };
    const Case cases[] = {
        {{0, 1}, {2, TOutcome::Right}},      {{0}, {1, TOutcome::Partial}}, {{2}, {0, TOutcome::Wrong}},
        {{0, 1, 2}, {1, TOutcome::Partial}}, {{}, {0, TOutcome::Wrong}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeMultipleChoice(q, chosen(q, c.ticked), p.MaxPoints), c.expected) << c.ticked.size();
}

TEST(Judging, MultipleChoiceRecognisesAnswersByText)
{
    // "красный" occurs word for word inside the ticked "красный цвет": it counts as chosen too.
    const TTestQuestion q = make(qkMultipleChoice, {{"красный цвет", 1}, {"красный", 1}, {"синий", -1}});
    EXPECT_EQ(JudgeMultipleChoice(q, chosen(q, {0}), 2), (TJudgement{2, TOutcome::Right}));
    // Multi-line rows arrive joined by blanks.
    const TTestQuestion lines = make(qkMultipleChoice, {{"a  b", 1}});
    EXPECT_EQ(JudgeMultipleChoice(lines, " a b", 1).Outcome, TOutcome::Right);
}

TEST(Judging, KeyedAnswerWithSynonyms)
{
    const TTestQuestion q = make(qkKeyed, {{"Москва¤столица России", 1}});
    const TPrepared p = Prepare(q);
    EXPECT_EQ(p.MaxPoints, 1);
    EXPECT_EQ(p.RightAnswerText, Cp("\"Москва |или| столица России\""));
    struct Case
    {
        const char* typed;
        TOutcome outcome;
    };
    const Case cases[] = {
        {"   столица   россии  ", TOutcome::Right},
        {"москва,", TOutcome::Wrong},
        {"Это МОСКВА конечно", TOutcome::Right},
        {"Москвас", TOutcome::Wrong},
        {"", TOutcome::Wrong},
        {"     ", TOutcome::Wrong},
        {"ёлки москва", TOutcome::Right},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeKeyedAnswer(q, Cp(c.typed), p.MaxPoints).Outcome, c.outcome) << c.typed;
}

TEST(Judging, KeyedAnswerCountsEachKeyOnceAndNegativeKeysLower)
{
    const TTestQuestion q = make(qkKeyed, {{"кот¤кошка", 2}, {"пёс", 1}, {"мышь", -2}});
    const qint32 max = Prepare(q).MaxPoints;
    EXPECT_EQ(max, 3);
    EXPECT_EQ(JudgeKeyedAnswer(q, Cp("кот кошка пёс"), max), (TJudgement{3, TOutcome::Right}));
    EXPECT_EQ(JudgeKeyedAnswer(q, Cp("кошка"), max), (TJudgement{2, TOutcome::Partial}));
    EXPECT_EQ(JudgeKeyedAnswer(q, Cp("кот пёс мышь"), max), (TJudgement{1, TOutcome::Partial}));
    EXPECT_EQ(JudgeKeyedAnswer(q, Cp("мышь"), max), (TJudgement{0, TOutcome::Wrong}));
    EXPECT_EQ(JudgeKeyedAnswer(q, Cp("ПЁС, КОТ"), max), (TJudgement{2, TOutcome::Partial})); // "ПЁС," is another word
}

TEST(Judging, EmptySynonymMatchesOnlyTextEndingInBlanks)
{
    const TTestQuestion q = make(qkKeyed, {{"¤кот", 1}});
    EXPECT_EQ(JudgeKeyedAnswer(q, "", 1).Outcome, TOutcome::Right);
    EXPECT_EQ(JudgeKeyedAnswer(q, Cp("пёс  "), 1).Outcome, TOutcome::Right);
    EXPECT_EQ(JudgeKeyedAnswer(q, Cp("пёс"), 1).Outcome, TOutcome::Wrong);
}

TEST(Judging, NormalFormAndFoundIn)
{
    EXPECT_EQ(NormalForm(Cp("  при  вет ")), Cp(" ПРИ ВЕТ "));
    EXPECT_TRUE(FoundIn(Cp("ВЕТ"), Cp("при вет")));
    EXPECT_FALSE(FoundIn(Cp("ве"), Cp("при вет")));
    EXPECT_FALSE(FoundIn("a", "a\tb")); // a tab is no blank
}

TEST(Judging, FeedbackBoxes)
{
    struct Case
    {
        TOutcome outcome;
        QString text;
        QString caption;
        TFeedbackKind kind;
    };
    const Case cases[] = {
        {TOutcome::Right, QStringLiteral("Ответ:\r\n\"x\""), QStringLiteral("Правильно!"), TFeedbackKind::Success},
        {TOutcome::Partial, QStringLiteral("Полный вариант ответа:\r\n\"x\""),
         QStringLiteral("Вы не полностью ответили на вопрос."), TFeedbackKind::Partial},
        {TOutcome::Wrong, QStringLiteral("Правильный ответ:\r\n\"x\""), QStringLiteral("Неверный ответ"),
         TFeedbackKind::Failure},
        {TOutcome::TimedOut, QStringLiteral("Ответ:\r\n\"x\""), QStringLiteral("Время вышло!"), TFeedbackKind::Failure},
    };
    for (const Case& c : cases) {
        const auto box = Feedback(c.outcome, "\"x\"");
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->Text, c.text);
        EXPECT_EQ(box->Caption, c.caption);
        EXPECT_EQ(box->Kind, c.kind);
    }
    EXPECT_FALSE(Feedback(TOutcome::None, "\"x\"").has_value());
}

TEST(Judging, RevealedKeysAreTheFirstSynonymsOfPositiveKeys)
{
    const TTestQuestion q = make(qkKeyed, {{"кот¤кошка", 2}, {"мышь", -2}, {"пёс", 1}, {"ноль", 0}});
    EXPECT_EQ(RevealedKeys(q), (QList<AnsiString>{Cp("кот"), Cp("пёс")}));
    const qint32 max = Prepare(q).MaxPoints;
    AnsiString field;
    for (const AnsiString& key : RevealedKeys(q))
        field += ' ' + key;
    EXPECT_EQ(JudgeKeyedAnswer(q, field, max).Outcome, TOutcome::Right);
}
