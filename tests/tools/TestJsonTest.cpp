/*
 * Checks the JSON form of a test from both sides: TestToJson is read back with Qt's own parser,
 * and TestFromJson is fed documents that it must accept or refuse. A refusal is judged by its list
 * of problems, whose lines begin with the path of the field at fault. One table of edits, each
 * applied to a fresh valid document, drives the refusals, so a case holds only the one thing it
 * spoils. The rest covers range and size limits, the warnings of TestWarnings, and round trips of
 * random tests and of other spellings of one document.
 */
#include "TestJson.h"

#include "Cp1251.h"
#include "TextUtils.h"
#include "ToolFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <functional>
#include <iterator>
#include <ostream>

namespace {

// Goes through Qt's parser rather than TestFromJson, so a mistake shared by our writer and reader
// can't hide. A parse error only records a failure: the caller goes on with an empty object, and
// its own size checks then stop it.
QJsonObject parsed(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

QString joined(const QStringList& lines)
{
    return lines.join(u'\n');
}

} // namespace

TEST(TestJsonTest, WritesEveryFieldInItsForm)
{
    // The checks below rely on this fixture holding three questions, the first with a choice of
    // one answer and the third keyed.
    TTest test = KindsTest();
    test.Questions[0].Picture = "/tmp/elsewhere/hydrogen.png"; // a full path, as in an unpacked test
    const QJsonObject root = parsed(TestToJson(test));

    EXPECT_EQ(root.value(u"caption").toString(), QStringLiteral("Химия"));
    EXPECT_EQ(root.value(u"description").toString(), QStringLiteral("Контрольная ¤ первое полугодие, «вариант 1»"));
    const QJsonArray questions = root.value(u"questions").toArray();
    // A fatal check, because with fewer questions each lookup below would yield an undefined value
    // and bury the real cause under a row of failures.
    ASSERT_EQ(questions.size(), 3);

    const QJsonObject single = questions.at(0).toObject();
    EXPECT_EQ(single.value(u"question").toString(), QStringLiteral("Какой газ легче воздуха? \"Кавычки\" и \\ тоже"));
    EXPECT_EQ(single.value(u"picture").toString(), QStringLiteral("hydrogen.png"));
    EXPECT_EQ(single.value(u"kind").toInt(), 0);
    EXPECT_EQ(single.value(u"priority").toInt(), 10);
    EXPECT_EQ(single.value(u"timeLimit").toInt(), 600);
    const QJsonArray singleAnswers = single.value(u"answers").toArray();
    ASSERT_EQ(singleAnswers.size(), 3);
    // Comparing the whole object also catches a surplus key, which looking up the fields one by
    // one would miss.
    EXPECT_EQ(singleAnswers.at(1).toObject(),
              (QJsonObject{{QStringLiteral("text"), QStringLiteral("Хлор")}, {QStringLiteral("value"), -10}}));
    // In a choice question the separator is an ordinary character.
    EXPECT_EQ(singleAnswers.at(2).toObject().value(u"text").toString(), QStringLiteral("Азот ¤ не синоним"));

    const QJsonObject keyed = questions.at(2).toObject();
    EXPECT_EQ(keyed.value(u"picture").toString(), QStringLiteral("map.gif"));
    EXPECT_EQ(keyed.value(u"timeLimit").toInt(), -1);
    const QJsonArray keys = keyed.value(u"answers").toArray();
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys.at(0).toObject(),
              (QJsonObject{
                  {QStringLiteral("synonyms"), QJsonArray{QStringLiteral("Москва"), QStringLiteral("столица России")}},
                  {QStringLiteral("value"), 10}}));
    // A lone synonym is still written as an array, so the reader has one form to deal with.
    EXPECT_EQ(keys.at(1).toObject().value(u"synonyms").toArray(), QJsonArray{QStringLiteral("Питер")});
    // The empty synonym between two separators keeps its place; dropping it would shift the later
    // ones and change the text read back.
    EXPECT_EQ(keys.at(2).toObject().value(u"synonyms").toArray(),
              (QJsonArray{QStringLiteral("один"), QString(), QStringLiteral("три")}));
    EXPECT_FALSE(keys.at(0).toObject().contains(u"text"));
}

TEST(TestJsonTest, ReadsBackWhatItWrites)
{
    TTest every = KindsTest();
    // Every printable character of code page 1251, the ones JSON escapes among them.
    AnsiString all;
    // The counter is an int because a one-byte counter could never exceed 0xFF and the loop would
    // not end. 0x7F and 0x98 are left out since the reader refuses them as control characters.
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != 0x7F && b != 0x98)
            all += char(b);
    // The string includes the separator ¤, so it may go only where that is an ordinary character:
    // a choice answer or the question's text. In a caption it would be refused, and in a keyed
    // answer it would split synonyms.
    every.Questions[1].Answers[0].Text = all;
    every.Questions[2].Question = all;
    // No questions, no answers and no picture are all valid, and must come back empty rather than
    // be refused.
    TTest noQuestions;
    noQuestions.Caption = Cp("Пустой");
    TTest noAnswers = KindsTest();
    noAnswers.Questions[1].Answers.clear();
    noAnswers.Questions[0].Picture.clear();

    for (const TTest& test : {every, noQuestions, noAnswers}) {
        TTest back;
        QStringList problems;
        // Not fatal, so the remaining tests of the list still run when one fails.
        EXPECT_TRUE(TestFromJson(TestToJson(test), back, problems)) << joined(problems).toStdString();
        EXPECT_EQ(back, test);
    }
}

// Texts are escaped byte by byte from a table: every byte, control ones too, comes out as Qt's JSON writer
// escapes the whole text.
TEST(TestJsonTest, EscapesTextsAsQtDoes)
{
    AnsiString all;
    for (int b = 1; b <= 0xFF; ++b)
        all += char(b);
    TTest test = KindsTest();
    test.Caption = all;
    // Doubling the text puts the last byte right before the first one, so the escaping is also
    // checked across that seam and on a longer input.
    test.Questions[0].Question = all + all;
    // The string is wrapped in an array of one element to get a document out of it. The compact
    // form is then the quoted string between two brackets, and taking size - 2 bytes from index 1
    // strips just those.
    const QByteArray array = QJsonDocument(QJsonArray{FromCp1251(all)}).toJson(QJsonDocument::Compact);
    const QByteArray qtForm = array.mid(1, array.size() - 2);
    const QByteArray json = TestToJson(test);
    // The indent and the trailing comma are part of the expected bytes, so a change to the
    // writer's layout fails here too.
    const QByteArray caption = "    \"caption\": " + qtForm + ",\n";
    // Each copy of qtForm carries its own quotes. Cutting the closing one from the first and the
    // opening one from the second joins them into one string: "ab" and "ab" give "abab".
    const QByteArray question = "            \"question\": " + qtForm.chopped(1) + qtForm.mid(1) + ",\n";
    EXPECT_TRUE(json.contains(caption)) << json.left(400).constData();
    EXPECT_TRUE(json.contains(question));
}

TEST(TestJsonTest, JoinsSynonymsWithTheSeparatorByte)
{
    const QByteArray json = R"({"caption": "Г", "description": "", "questions": [
        {"question": "Столица?", "picture": "", "kind": 2, "priority": 4, "timeLimit": 30,
         "answers": [{"synonyms": ["Москва", "столица России"], "value": 7}]}]})";
    TTest test;
    QStringList problems;
    ASSERT_TRUE(TestFromJson(json, test, problems)) << joined(problems).toStdString();
    // Must be fatal, as indexing an empty list below would be out of bounds.
    ASSERT_EQ(test.Questions.size(), 1);
    // The two array elements end up in one answer text with the separator byte between them, and
    // the value 7 belongs to the pair as a whole.
    EXPECT_EQ(test.Questions[0].Answers, (TAnswers{{Cp("Москва") + SynonymSeparator + Cp("столица России"), 7}}));
    EXPECT_EQ(test.Questions[0].Priority, 4);
    EXPECT_EQ(test.Questions[0].TimeLimit, 30);
}

// ---- refusals ----

namespace {

// The same text and value in either form, so a valid document differs between choice and keyed
// questions only in the shape of its answers and in kind.
QJsonObject answer(bool keyed, const QString& text, int value)
{
    return keyed ? QJsonObject{{QStringLiteral("synonyms"), QJsonArray{text}}, {QStringLiteral("value"), value}}
                 : QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("value"), value}};
}

// A test of one question with two answers, single-choice or keyed; each case spoils one thing.
QJsonObject validRoot(bool keyed = false)
{
    // Everything here has to be acceptable to TestFromJson. A second fault in the base would add
    // its own problem to each case, and the refusal test demands exactly one.
    const QJsonObject question{
        {QStringLiteral("question"), QStringLiteral("Вопрос")},
        {QStringLiteral("picture"), QString()},
        {QStringLiteral("kind"), keyed ? 2 : 0},
        {QStringLiteral("priority"), 1},
        {QStringLiteral("timeLimit"), -1},
        {QStringLiteral("answers"),
         QJsonArray{answer(keyed, QStringLiteral("Да"), 10), answer(keyed, QStringLiteral("Нет"), 0)}},
    };
    return QJsonObject{{QStringLiteral("caption"), QStringLiteral("Тест")},
                       {QStringLiteral("description"), QString()},
                       {QStringLiteral("questions"), QJsonArray{question}}};
}

using Edit = std::function<void(QJsonObject& root, QJsonObject& question, QJsonObject& answer)>;

// One row of the refusal table. The edit gets the root, the only question and the second of its
// two answers, which is why paths to answers read answers[1].
struct RefusalCase
{
    const char* name;
    Edit edit;
    const char* field;  // the problem's line starts with it
    const char* says;   // and holds this
    bool keyed = false; // spoils the keyed question
};

// Qt's JSON classes are values, so the edit works on copies, and a change to the answer reaches
// the document only by being put back level by level: answer into question, question into root.
// The untouched originals are kept to tell what the edit replaced itself.
QByteArray spoiled(const Edit& edit, bool keyed)
{
    const QJsonObject original = validRoot(keyed);
    const QJsonArray questions = original.value(u"questions").toArray();
    const QJsonObject question = questions.at(0).toObject();
    const QJsonArray answers = question.value(u"answers").toArray();
    QJsonObject root = original;
    QJsonObject q = question;
    QJsonObject a = answers.at(1).toObject();
    edit(root, q, a);
    // What the edit replaced as a whole stays replaced.
    if (q.value(u"answers") == QJsonValue(answers)) {
        // Reached only if the edit left the answers alone. When a case sets them to a string, the
        // comparison fails and that string stays instead of being overwritten by the old array.
        QJsonArray changed = answers;
        changed[1] = a;
        q[u"answers"] = changed;
    }
    // The same rule one level up: a case that sets questions to [5] keeps it, and q is dropped.
    if (root.value(u"questions") == QJsonValue(questions))
        root[u"questions"] = QJsonArray{q};
    return QJsonDocument(root).toJson();
}

// Takes a char32_t because an emoji such as U+1F600 needs two UTF-16 units, which fromUcs4
// produces. The letters around it make sure the character is found inside a text, not just at its
// start.
QString withChar(char32_t c)
{
    return QStringLiteral("До") + QString::fromUcs4(&c, 1) + QStringLiteral("м");
}

// Each row must lead to a single problem. Numbers sit just past the limits, except 65537, which
// would turn into an acceptable 1 if it were cut to 16 bits before the range check. Rows for the
// same field often quote only a part of the message, the full wording being checked once.
const RefusalCase kRefusals[] = {
    {"kind above 2", [](auto&, auto& q, auto&) { q[u"kind"] = 3; }, "questions[0].kind",
     "значение 3 вне диапазона от 0 до 2"},
    {"kind negative", [](auto&, auto& q, auto&) { q[u"kind"] = -1; }, "questions[0].kind", "вне диапазона"},
    {"kind as a string", [](auto&, auto& q, auto&) { q[u"kind"] = QStringLiteral("1"); }, "questions[0].kind",
     "ожидается целое число"},
    {"kind fractional", [](auto&, auto& q, auto&) { q[u"kind"] = 1.5; }, "questions[0].kind", "ожидается целое число"},
    {"priority 0", [](auto&, auto& q, auto&) { q[u"priority"] = 0; }, "questions[0].priority",
     "значение 0 вне диапазона от 1 до 10"},
    {"priority 11", [](auto&, auto& q, auto&) { q[u"priority"] = 11; }, "questions[0].priority", "вне диапазона"},
    {"value 11", [](auto&, auto&, auto& a) { a[u"value"] = 11; }, "questions[0].answers[1].value",
     "значение 11 вне диапазона от -10 до 10"},
    {"value -11", [](auto&, auto&, auto& a) { a[u"value"] = -11; }, "questions[0].answers[1].value", "вне диапазона"},
    {"value huge", [](auto&, auto&, auto& a) { a[u"value"] = 65537; }, "questions[0].answers[1].value",
     "вне диапазона"},
    {"time limit 4", [](auto&, auto& q, auto&) { q[u"timeLimit"] = 4; }, "questions[0].timeLimit",
     "ожидается -1 (без ограничения) или от 5 до 600"},
    {"time limit 0", [](auto&, auto& q, auto&) { q[u"timeLimit"] = 0; }, "questions[0].timeLimit", "от 5 до 600"},
    {"time limit 601", [](auto&, auto& q, auto&) { q[u"timeLimit"] = 601; }, "questions[0].timeLimit", "вне диапазона"},
    {"time limit -2", [](auto&, auto& q, auto&) { q[u"timeLimit"] = -2; }, "questions[0].timeLimit", "вне диапазона"},
    {"check mark outside 1251", [](auto&, auto&, auto& a) { a[u"text"] = withChar(U'✓'); },
     "questions[0].answers[1].text", "символ U+2713 «✓» не входит в кодовую страницу 1251"},
    {"emoji outside 1251", [](auto& r, auto&, auto&) { r[u"caption"] = withChar(U'😀'); }, "caption",
     "символ U+1F600 «😀» не входит"},
    {"Latin letter outside 1251", [](auto&, auto& q, auto&) { q[u"question"] = withChar(U'ä'); },
     "questions[0].question", "U+00E4"},
    {"line break", [](auto&, auto& q, auto&) { q[u"question"] = QStringLiteral("Первая\nвторая"); },
     "questions[0].question", "управляющий символ U+000A"},
    {"C1 control that 1251 holds", [](auto& r, auto&, auto&) { r[u"description"] = withChar(U'\u0098'); },
     "description", "управляющий символ U+0098"},
    {"separator in the caption", [](auto& r, auto&, auto&) { r[u"caption"] = QStringLiteral("Тест¤тест"); }, "caption",
     "знак «¤» отделяет заголовок"},
    {"separator in a synonym",
     [](auto&, auto&, auto& a) { a[u"synonyms"] = QJsonArray{QStringLiteral("Москва¤столица")}; },
     "questions[0].answers[1].synonyms[0]", "знак «¤» разделяет синонимы", true},
    {"no synonyms", [](auto&, auto&, auto& a) { a[u"synonyms"] = QJsonArray{}; }, "questions[0].answers[1].synonyms",
     "нужен хотя бы один синоним", true},
    {"text in a keyed question",
     [](auto&, auto&, auto& a) {
         // Swaps the field instead of adding one, so the answer has one form, the wrong one for
         // its question.
         a.remove(u"synonyms");
         a[u"text"] = QStringLiteral("Нет");
     },
     "questions[0].answers[1]", "массивом «synonyms», а не «text»", true},
    {"synonyms in a choice question",
     [](auto&, auto&, auto& a) {
         a.remove(u"text");
         a[u"synonyms"] = QJsonArray{QStringLiteral("Нет")};
     },
     "questions[0].answers[1]", "«synonyms» бывают только у вопроса с «ключами»"},
    {"synonyms not strings",
     [](auto&, auto&, auto& a) {
         // The first element is valid, so the reported index has to be 1: the path names the
         // element, not just the array.
         a[u"synonyms"] = QJsonArray{QStringLiteral("Нет"), 5};
     },
     "questions[0].answers[1].synonyms[1]", "ожидается строка", true},
    {"synonyms not an array", [](auto&, auto&, auto& a) { a[u"synonyms"] = QStringLiteral("Нет"); },
     "questions[0].answers[1].synonyms", "ожидается массив", true},
    {"missing field", [](auto&, auto& q, auto&) { q.remove(u"priority"); }, "questions[0].priority",
     "поле отсутствует"},
    {"misspelt field", [](auto&, auto& q, auto&) { q[u"Kind"] = 1; }, "questions[0].Kind", "неизвестное поле"},
    {"picture in a folder", [](auto&, auto& q, auto&) { q[u"picture"] = QStringLiteral("../a.png"); },
     "questions[0].picture", "без папок"},
    {"picture with a Windows folder", [](auto&, auto& q, auto&) { q[u"picture"] = QStringLiteral("C:\\a.png"); },
     "questions[0].picture", "без папок"},
    {"picture named test.json", [](auto&, auto& q, auto&) { q[u"picture"] = QStringLiteral("Test.JSON"); },
     "questions[0].picture", "не может называться test.json"},
    {"answers not an array", [](auto&, auto& q, auto&) { q[u"answers"] = QStringLiteral("Да"); },
     "questions[0].answers", "ожидается массив"},
    {"question not an object", [](auto& r, auto&, auto&) { r[u"questions"] = QJsonArray{5}; }, "questions[0]",
     "ожидается объект"},
    {"text too long", [](auto&, auto& q, auto&) { q[u"question"] = QString(65536, u'я'); }, "questions[0].question",
     "текст длиннее 65535 знаков"},
    {"caption and description too long",
     [](auto& r, auto&, auto&) {
         // Each text alone is within 65535 characters, but 30000 + 35535 = 65535 is one more than
         // the two may have together. The problem is filed under the description.
         r[u"caption"] = QString(30000, u'а');
         r[u"description"] = QString(35535, u'б');
     },
     "description", "заголовок и описание вместе длиннее 65534 знаков"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class TestJsonRefusal : public ::testing::TestWithParam<RefusalCase>
{};

} // namespace

TEST_P(TestJsonRefusal, NamesTheField)
{
    const RefusalCase& c = GetParam();
    TTest test;
    QStringList problems;
    EXPECT_FALSE(TestFromJson(spoiled(c.edit, c.keyed), test, problems));
    // Fatal, since problems[0] is read next; a second line would mean that one fault is reported
    // twice or sets off another.
    ASSERT_EQ(problems.size(), 1) << joined(problems).toStdString();
    // The colon is part of the prefix so that a shorter path can't pass for a longer one:
    // questions[0].answers[1] must not match questions[0].answers[1].text.
    EXPECT_TRUE(problems[0].startsWith(QString::fromUtf8(c.field) + QStringLiteral(": "))) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(QString::fromUtf8(c.says))) << problems[0].toStdString();
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique.
// "value 11" becomes value_11 and "value -11" becomes value__11, but two names differing only in
// which punctuation they use would collide.
INSTANTIATE_TEST_SUITE_P(Cases, TestJsonRefusal, ::testing::ValuesIn(kRefusals), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(TestJsonTest, TakesTheEdgesOfEveryRange)
{
    // The rows together cover each kind, both ends of priority and value, and the three edges of
    // the time limit: -1 for none, 5 and 600.
    for (const auto& [kind, priority, value, timeLimit] :
         {std::tuple{0, 1, -10, -1}, std::tuple{2, 10, 10, 5}, std::tuple{1, 5, 0, 600}}) {
        QJsonObject root = validRoot();
        QJsonArray questions = root.value(u"questions").toArray();
        QJsonObject q = questions.at(0).toObject();
        q[u"kind"] = kind;
        q[u"priority"] = priority;
        q[u"timeLimit"] = timeLimit;
        // Kind 2 takes synonyms and the others take text, so the answers must follow the kind. The
        // choice form also carries a text of 65535 characters, the longest allowed, while the
        // refusal table tries 65536.
        q[u"answers"] = kind == 2
                            ? QJsonArray{QJsonObject{{QStringLiteral("synonyms"), QJsonArray{QStringLiteral("а")}},
                                                     {QStringLiteral("value"), value}}}
                            : QJsonArray{QJsonObject{{QStringLiteral("text"), QString(65535, u'я')},
                                                     {QStringLiteral("value"), value}}};
        // The question and the array are copies, so both have to be stored back for the edits to
        // reach root.
        questions[0] = q;
        root[u"questions"] = questions;
        TTest test;
        QStringList problems;
        ASSERT_TRUE(TestFromJson(QJsonDocument(root).toJson(), test, problems)) << joined(problems).toStdString();
        EXPECT_EQ(test.Questions[0].Kind, kind);
        EXPECT_EQ(test.Questions[0].Priority, priority);
        EXPECT_EQ(test.Questions[0].TimeLimit, timeLimit);
        EXPECT_EQ(test.Questions[0].Answers[0].Value, value);
    }
}

TEST(TestJsonTest, CountsUpTo65535)
{
    // The JSON is put together as text, which avoids building tens of thousands of Qt objects. The
    // stated return type makes the result a plain QByteArray whatever type the concatenation
    // yields.
    const auto withAnswers = [](int count) -> QByteArray {
        QByteArray json = R"({"caption": "Т", "description": "", "questions": [{"question": "В", "picture": "",
            "kind": 1, "priority": 1, "timeLimit": -1, "answers": [)";
        for (int i = 0; i < count; ++i)
            json += i == 0 ? R"({"text": "а", "value": 1})" : R"(, {"text": "а", "value": 1})";
        return json + "]}]}";
    };
    TTest test;
    QStringList problems;
    EXPECT_TRUE(TestFromJson(withAnswers(65535), test, problems)) << joined(problems).toStdString();
    // value(0) gives a default question if the list is empty, so a failed read shows up as a wrong
    // size and not as a crash.
    EXPECT_EQ(test.Questions.value(0).Answers.size(), 65535);
    EXPECT_FALSE(TestFromJson(withAnswers(65536), test, problems));
    // The whole list is compared: one answer too many gives one line about the array.
    EXPECT_EQ(problems, QStringList{QStringLiteral("questions[0].answers: больше 65535 элементов")});

    QByteArray many = R"({"caption": "Т", "description": "", "questions": [)";
    // The elements are numbers, not objects, and each would be a problem of its own. Expecting
    // only the line about the count pins down that an oversized array is not also reported element
    // by element.
    for (int i = 0; i < 65536; ++i)
        many += i == 0 ? "5" : ",5";
    problems.clear();
    EXPECT_FALSE(TestFromJson(many + "]}", test, problems));
    EXPECT_EQ(problems, QStringList{QStringLiteral("questions: больше 65535 элементов")});
}

TEST(TestJsonTest, ReportsEveryProblemAtOnce)
{
    // Four independent faults at different depths: an unknown field, priority 0, a character
    // outside the code page and a value of 20. The reader has to go on after each of them.
    const QByteArray json = R"({"caption": "Т", "description": "", "extra": 1, "questions": [
        {"question": "В", "picture": "", "kind": 0, "priority": 0, "timeLimit": -1,
         "answers": [{"text": "✓", "value": 10}, {"text": "б", "value": 20}]}]})";
    TTest test;
    QStringList problems;
    EXPECT_FALSE(TestFromJson(json, test, problems));
    EXPECT_EQ(problems.size(), 4) << joined(problems).toStdString();
    // Looks each path up in the joined text, so the order of the problems is left open.
    for (const char* field :
         {"extra: ", "questions[0].priority: ", "questions[0].answers[0].text: ", "questions[0].answers[1].value: "})
        EXPECT_TRUE(joined(problems).contains(QString::fromUtf8(field))) << field;
}

TEST(TestJsonTest, RefusesWhatIsNoJsonOfATest)
{
    const struct
    {
        QByteArray json;
        const char* says;
    } cases[] = {
        {"{\n  \"caption\": \"Т\",\n  \"questions\": [1,,]\n}", "строка 3, позиция"},
        {"", "строка 1, позиция 1"},
        {"[]", "ожидается объект"},
        {"\"тест\"", "строка 1"}, // a bare value is no JSON document
        {R"({"caption": "Т", "description": "", "questions": {}})", "questions: ожидается массив"},
    };
    for (const auto& c : cases) {
        TTest test;
        QStringList problems;
        EXPECT_FALSE(TestFromJson(c.json, test, problems)) << c.json.constData();
        EXPECT_TRUE(joined(problems).contains(QString::fromUtf8(c.says)))
            << c.json.constData() << " -> " << joined(problems).toStdString();
    }
}

// ---- warnings ----

TEST(TestJsonTest, WarnsOfWhatTheEditorWouldRefuse)
{
    // Leaves priority, time limit and picture at their defaults, so a warning can come only from
    // the text, the kind or the answers.
    const auto question = [](quint8 kind, TAnswers answers, const char* text = "Вопрос") {
        TTestQuestion q;
        q.Question = Cp(text);
        q.Kind = kind;
        q.Answers = std::move(answers);
        return q;
    };
    // Similar rows differ in kind to show where a rule applies: equal values, or one answer
    // containing another, pass in one kind and draw a warning in the other. In the keyed row with
    // "a", two separators in a row make an empty synonym at index 1. Its literal is split because
    // b is a hex digit and would otherwise be taken into the \xA4 escape.
    const struct
    {
        TTestQuestion question;
        const char* warning; // nullptr: none
    } cases[] = {
        {question(qkSingleChoice, {{"a", 10}, {"b", 0}}), nullptr},
        {question(qkMultipleChoice, {{"a", 10}}), nullptr},
        {question(qkSingleChoice, {{"a", 10}}), "questions[0].answers: у вопроса с выбором одного варианта всего один"},
        {question(qkMultipleChoice, {{"a", 0}, {"b", -3}}), "questions[0].answers: ни у одного варианта нет"},
        {question(qkSingleChoice, {{"a", 5}, {"b", 5}}), "questions[0].answers: у всех вариантов одинаковое"},
        {question(qkMultipleChoice, {{"a", 5}, {"b", 5}}), nullptr},
        {question(qkSingleChoice, {{"a", 5}, {"b", 0}}, "   "), "questions[0].question: текст вопроса пуст"},
        {question(qkMultipleChoice, {}), "questions[0].answers: нет ни одного варианта ответа"},
        {question(qkMultipleChoice, {{"a", 5}, {"  ", 0}}), "questions[0].answers[1].text: пустой вариант"},
        {question(qkKeyed, {{"a\xA4\xA4"
                             "b",
                             5}}),
         "questions[0].answers[0].synonyms[1]: пустой синоним"},
        {question(qkMultipleChoice, {{Cp("Медь"), 5}, {Cp("Медь и олово"), -5}}),
         "questions[0].answers[0].text: целиком входит в вариант answers[1]"},
        {question(qkKeyed, {{Cp("Лена"), 5}, {Cp("река Обь\xA4река Лена"), -5}}),
         "questions[0].answers[0].synonyms[0]: целиком входит в вариант answers[1]"},
        {question(qkSingleChoice, {{Cp("Медь"), 5}, {Cp("Медь и олово"), 0}}), nullptr},
    };
    for (const auto& c : cases) {
        TTest test;
        test.Caption = Cp("Тест");
        test.Questions = {c.question};
        const QStringList warnings = TestWarnings(test);
        if (!c.warning) {
            EXPECT_TRUE(warnings.isEmpty()) << joined(warnings).toStdString();
            continue;
        }
        // Exactly one warning, so a single flaw must not trigger a neighbouring rule as well.
        ASSERT_EQ(warnings.size(), 1) << c.warning << " -> " << joined(warnings).toStdString();
        EXPECT_TRUE(warnings[0].startsWith(QString::fromUtf8(c.warning))) << warnings[0].toStdString();
    }
    TTest untitled;
    untitled.Caption = " ";
    // A caption of blanks counts as empty. Equality with the whole list also shows that having no
    // questions draws no warning.
    EXPECT_EQ(TestWarnings(untitled), QStringList{QStringLiteral("caption: заголовок теста пуст")});
}

namespace {

// Makes only tests that the reader must accept: every number is drawn from its allowed range, and
// the separator is kept out of captions. Some of them would still draw warnings, as texts may be
// empty.
TTest randomTest(QRandomGenerator& random)
{
    // Mixes characters with a meaning in JSON, such as quotes, backslashes and brackets, with
    // Cyrillic letters and the separator.
    const AnsiString alphabet = Cp("abc XYZ09АбвЯя«»№\"\\/{}[],:ё") + SynonymSeparator;
    const auto text = [&](bool withSeparator) {
        AnsiString out;
        // Between 0 and 11 draws. A separator that isn't wanted is skipped and not drawn again, so
        // the text may come out shorter.
        for (int i = random.bounded(12); i > 0; --i) {
            const char c = alphabet.at(random.bounded(alphabet.size()));
            if (c != SynonymSeparator || withSeparator)
                out += c;
        }
        return out;
    };
    TTest test;
    test.Caption = text(false);
    test.Description = text(true);
    for (int i = 1 + random.bounded(5); i > 0; --i) {
        // The reference is good for this pass only: the next emplaceBack may move the list's
        // storage.
        TTestQuestion& q = test.Questions.emplaceBack();
        q.Question = text(true);
        q.Picture = random.bounded(3) == 0 ? Cp("рис") + AnsiString::number(i) + ".png" : AnsiString();
        // Has to be set before the answers, whose texts may hold separators only in a keyed
        // question. There, neighbouring separators make empty synonyms, which must survive the
        // round trip too.
        q.Kind = quint8(random.bounded(3));
        q.Priority = qint16(1 + random.bounded(10));
        // bounded(596) gives 0 to 595, so the limit is 5 to 600, or -1 for none.
        q.TimeLimit = random.bounded(2) ? -1 : 5 + random.bounded(596);
        for (int j = 1 + random.bounded(4); j > 0; --j)
            q.Answers.append({text(q.Kind == qkKeyed), qint16(random.bounded(21) - 10)});
    }
    return test;
}

} // namespace

// What the editor writes reads back as the same test, and other spellings of one document (escapes, blanks, the
// order of keys) mean the same; what the editor could not have made is refused.
TEST(TestJsonTest, WhatIsWrittenReadsBackAndOtherSpellingsMeanTheSame)
{
    // A fixed seed gives the same tests on each run, so a failure can be repeated, and the round
    // number tells which one it was.
    QRandomGenerator random(1251);
    for (int round = 0; round < 200; ++round) {
        const TTest original = randomTest(random);
        const QByteArray json = TestToJson(original);
        TTest read;
        QStringList problems;
        ASSERT_TRUE(TestFromJson(json, read, problems)) << json.constData() << joined(problems).toStdString();
        EXPECT_EQ(read, original) << round;
    }

    const QByteArray base = "{\"caption\": \"Т\", \"description\": \"\", \"questions\": [{\"question\": \"В\", "
                            "\"picture\": \"\", \"kind\": 0, \"priority\": 1, \"timeLimit\": -1, \"answers\": "
                            "[{\"text\": \"а\", \"value\": 1}, {\"text\": \"б\", \"value\": 0}]}]}";
    TTest baseTest;
    QStringList baseProblems;
    // The rows below are compared with this reading, so nothing after it would mean anything if it
    // failed.
    ASSERT_TRUE(TestFromJson(base, baseTest, baseProblems)) << joined(baseProblems).toStdString();
    // Numbers are judged by value, not by spelling: 0.0, 0e0 and -0 are all 0, while -0.1e1 is -1
    // and out of range for priority. An escape and the raw bytes of a character are treated alike,
    // so U+1F600 is refused both as a surrogate pair and as UTF-8.
    const struct
    {
        QByteArray from;
        QByteArray to;
        bool read;
        bool same; // the test read is the base's
    } spellings[] = {
        {"", "", true, true},
        {"\"caption\"", "\"\\u0063aption\"", true, true},
        {"\"а\"", "\"\\u0430\"", true, true},
        {"\"б\"", "\"\\/\\\\\\\"\"", true, false},
        {": ", ":\r\n\t", true, true},
        {"\"kind\": 0, \"priority\": 1", "\"priority\": 1, \"kind\": 0", true, true},
        {"\"kind\": 0", "\"kind\": 0.0", true, true},
        {"\"kind\": 0", "\"kind\": 0e0", true, true},
        {"\"priority\": 1", "\"priority\": -0.1e1", false, false},
        {"\"value\": 0", "\"value\": -0", true, true},
        {"\"а\"", "\"\\u00410\"", true, false}, // A then 0
        {"\"а\"", "\"\\u041\"", false, false},
        {"\"а\"", "\"\\uD83D\\uDE00\"", false, false},
        {"\"а\"", "\"\xF0\x9F\x98\x80\"", false, false},
        {"\"а\"", "\"\xC2\x85\"", false, false},
        {"\"а\"", "\"\\t\"", false, false},
        {"\"а\"", "\"\\u0001\"", false, false},
        {"\"а\"", "\"\\u007F\"", false, false},
        {"}]}", "}]}  \n", true, true},
        {"}]}", "}]} x", false, false},
    };
    for (const auto& sp : spellings) {
        QByteArray json = base;
        // Replaces every occurrence, so ": " changes after all the keys at once. The base ends in
        // }]}]}, where }]} matches only once, at the earlier place, so what those rows add lands
        // before the final ]}.
        json.replace(sp.from, sp.to);
        TTest test;
        QStringList problems;
        EXPECT_EQ(TestFromJson(json, test, problems), sp.read) << json.constData() << joined(problems).toStdString();
        // The result and the list must agree: a refusal always gives a reason, and a success
        // leaves no problems behind.
        EXPECT_EQ(problems.isEmpty(), sp.read) << json.constData();
        // A refused document has no reading to compare, so the last column counts only for
        // accepted ones.
        if (sp.read) {
            EXPECT_EQ(test == baseTest, sp.same) << json.constData();
        }
    }
}
