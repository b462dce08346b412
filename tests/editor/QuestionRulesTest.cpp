// The rules of the question windows, without a screen.

#include "QuestionRules.h"
#include "TextUtils.h"

#include "TestSupport.h"

using namespace editor;

namespace {

const char* const kNoQuestion = "Вопрос не введен!";
const char* const kNoAnswer = "Не введено ни одного варианта ответа!";
const char* const kOneVariant = "Одного варианта явно не достаточно. У тестируемого не будет выбора :-)";
const char* const kNoPositive = "В вариантах ответов нет ни одного положительного приоритета! Установите хотя бы "
                                "один приоритет больше 0.";
const char* const kAllSame = "Что-то все варианты ответов имеют одинаковый приоритет! На такой вопрос не имеет "
                             "смысла отвечать!";

QList<TRowEntry> rows(std::initializer_list<std::pair<const char*, int>> list)
{
    QList<TRowEntry> out;
    for (const auto& [text, value] : list)
        out.append({Cp(text), static_cast<qint16>(value)});
    return out;
}

struct ValidationCase
{
    const char* name;
    const char* question;
    QList<TRowEntry> rows;
    quint8 kind;
    const char* message; // nullptr: accepted
};

} // namespace

TEST(QuestionRulesTest, ValidationChecksRunInOrderWithTheirMessages)
{
    const QList<ValidationCase> cases = {
        {"two filled rows 5 and -2 with two empty rows", "Вопрос?", rows({{"да", 5}, {"нет", -2}, {"", 0}, {"", 0}}),
         qkSingleChoice, nullptr},
        {"empty question", "", rows({{"да", 5}, {"нет", 0}}), qkSingleChoice, kNoQuestion},
        {"question of blanks", "   ", rows({{"да", 5}, {"нет", 0}}), qkSingleChoice, kNoQuestion},
        {"question of line breaks and blanks", " \n \n", rows({{"да", 5}, {"нет", 0}}), qkSingleChoice, kNoQuestion},
        {"empty question comes before empty rows", "", {}, qkKeyed, kNoQuestion},
        {"no rows", "Вопрос?", {}, qkMultipleChoice, kNoAnswer},
        {"rows of blanks only", "Вопрос?", rows({{"   ", 5}, {"", 3}}), qkMultipleChoice, kNoAnswer},
        {"one filled row, single choice", "Вопрос?", rows({{"да", 5}}), qkSingleChoice, kOneVariant},
        {"one filled row and one of blanks, single choice", "Вопрос?", rows({{" да", 5}, {"  ", 5}}), qkSingleChoice,
         kOneVariant},
        {"one filled row, multiple choice", "Вопрос?", rows({{"да", 5}}), qkMultipleChoice, nullptr},
        {"one filled row, keyed", "Вопрос?", rows({{"Москва", 5}}), qkKeyed, nullptr},
        {"all zero, single choice", "Вопрос?", rows({{"да", 0}, {"нет", 0}}), qkSingleChoice, kNoPositive},
        {"all zero, multiple choice", "Вопрос?", rows({{"да", 0}, {"нет", 0}}), qkMultipleChoice, kNoPositive},
        {"all zero, keyed", "Вопрос?", rows({{"да", 0}}), qkKeyed, kNoPositive},
        {"all negative", "Вопрос?", rows({{"да", -1}, {"нет", -3}}), qkMultipleChoice, kNoPositive},
        {"an empty row of value 3 beside a filled row at 0", "Вопрос?", rows({{"да", 0}, {"", 3}}), qkMultipleChoice,
         nullptr},
        {"two rows at 5, single choice", "Вопрос?", rows({{"да", 5}, {"нет", 5}}), qkSingleChoice, kAllSame},
        {"two rows at 5, multiple choice", "Вопрос?", rows({{"да", 5}, {"нет", 5}}), qkMultipleChoice, nullptr},
        {"two rows at 5, keyed", "Вопрос?", rows({{"да", 5}, {"нет", 5}}), qkKeyed, nullptr},
        {"two rows at 5 and an empty row at 0, single choice", "Вопрос?", rows({{"да", 5}, {"нет", 5}, {"", 0}}),
         qkSingleChoice, nullptr},
        {"question on two lines", "Первая\nвторая", rows({{"да", 1}, {"нет", 0}}), qkSingleChoice, nullptr},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = c.message ? QString::fromUtf8(c.message) : QString();
        EXPECT_EQ(QuestionProblem(QString::fromUtf8(c.question), c.rows, c.kind), expected);
    }
    EXPECT_EQ(ValidationCaption(), QStringLiteral("Заполнение некорректно..."));
}

TEST(QuestionRulesTest, StoredQuestionRunsTypedLinesTogether)
{
    EXPECT_EQ(QuestionFromText(QStringLiteral("Сколько будет\n2 + 2?")), Cp("Сколько будет2 + 2?"));
    EXPECT_EQ(QuestionFromText(QStringLiteral("  с блоками  ")), Cp("  с блоками  "));
    EXPECT_EQ(QuestionFromText(QStringLiteral("\nпосле пустой")), Cp("после пустой"));
}

TEST(QuestionRulesTest, FilledRowsBecomeAnswersWithCollapsedBlanks)
{
    const TAnswers answers = AnswersFromRows(rows({{"  слово", 3}, {"", 5}, {"   ", 0}, {"второе  слово", -1}}));
    const TAnswers expected = {{Cp("слово"), 3}, {Cp("второе слово"), -1}};
    EXPECT_EQ(answers, expected);
}

TEST(QuestionRulesTest, TimeLimitReadsInMinutesAndSeconds)
{
    const QList<std::pair<int, const char*>> cases = {
        {125, "2 мин.5 сек."}, {120, "2 мин."},      {45, "45 сек."}, {5, "5 сек."},
        {600, "10 мин."},      {61, "1 мин.1 сек."}, {0, ""}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(TimeLimitText(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(QuestionRulesTest, PictureFitsItsFrame)
{
    struct Case
    {
        QSize picture;
        QSize frame;
        QRect fitted;
    };
    const QList<Case> cases = {
        {{100, 50}, {230, 130}, {15, 15, 200, 100}},  // wide: the width is the frame's less 30
        {{50, 100}, {230, 130}, {90, 15, 50, 100}},   // tall: the height is the frame's less 30, centred
        {{640, 480}, {300, 200}, {36, 15, 227, 170}}, // 226.67 rounds up; (300 - 227) div 2
        {{200, 100}, {400, 200}, {15, 7, 370, 185}},  // equal ratios take the width rule
        {{10, 10}, {400, 200}, {115, 15, 170, 170}},  // small pictures are stretched up
    };
    for (const Case& c : cases) {
        const auto fitted = FitPicture(c.picture, c.frame);
        ASSERT_TRUE(fitted.has_value());
        EXPECT_EQ(*fitted, c.fitted) << c.picture.width() << "x" << c.picture.height();
    }
    EXPECT_FALSE(FitPicture({0, 10}, {400, 200}).has_value());
    EXPECT_FALSE(FitPicture({10, 0}, {400, 200}).has_value());
}

namespace {

class FakeRows : public TRowList
{
public:
    int RowCount() const override { return static_cast<int>(texts.size()); }
    void AddRow(const AnsiString& text, qint16 value) override
    {
        texts.append(text);
        values.append(value);
    }
    void DeleteLastRow() override
    {
        if (!texts.isEmpty()) {
            texts.removeLast();
            values.removeLast();
        }
    }
    QList<AnsiString> texts;
    QList<qint16> values;
};

} // namespace

TEST(QuestionRulesTest, CountAddsEmptyRowsOrRemovesTheLastOnes)
{
    FakeRows list;
    for (const char* t : {"a", "b", "c", "d", "e"})
        list.AddRow(t, 3);
    FollowCount(list, 2);
    EXPECT_EQ(list.texts, (QList<AnsiString>{"a", "b"}));
    FollowCount(list, 4);
    EXPECT_EQ(list.texts, (QList<AnsiString>{"a", "b", "", ""}));
    EXPECT_EQ(list.values, (QList<qint16>{3, 3, 0, 0}));
    FollowCount(list, 0);
    EXPECT_TRUE(list.texts.isEmpty());
}

TEST(QuestionRulesTest, SynonymsSpreadOverRowsAndJoinBack)
{
    const AnsiString sep(1, SynonymSeparator);
    AnsiString many;
    QList<AnsiString> first150;
    for (int i = 1; i <= 151; ++i) {
        const AnsiString s = "s" + AnsiString::number(i);
        many += (i > 1 ? sep : AnsiString()) + s;
        if (i <= 150)
            first150.append(s);
    }
    struct Case
    {
        const char* name;
        AnsiString text;
        QList<AnsiString> filledRows; // the first rows; the rest are empty
        AnsiString joined;
    };
    const QList<Case> cases = {
        {"no separator", Cp("Москва"), {Cp("Москва")}, Cp("Москва")},
        {"an empty synonym between the first two",
         "a" + sep + sep + "b" + sep + "c",
         {"a", "", "b", "c"},
         "a" + sep + "b" + sep + "c"},
        {"leading and trailing separators", sep + "a" + sep, {"", "a", ""}, "a"},
        {"blanks are kept", " a " + sep + "  ", {" a ", "  "}, " a " + sep + "  "},
        {"empty text", "", {}, ""},
        {"only separators", sep + sep + sep, {}, ""},
        {"151 synonyms", many, first150, JoinSynonymRows(first150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<AnsiString> shown = SynonymRows(c.text);
        ASSERT_EQ(shown.size(), SynonymRowCount);
        EXPECT_EQ(shown.mid(0, c.filledRows.size()), c.filledRows);
        for (qsizetype i = c.filledRows.size(); i < shown.size(); ++i)
            EXPECT_TRUE(shown.at(i).isEmpty()) << i;
        EXPECT_EQ(JoinSynonymRows(shown), c.joined);
    }
    EXPECT_FALSE(JoinSynonymRows(SynonymRows(many)).contains("s151"));
}
