/*
 * Checks the import and export of question banks in GIFT, Aiken and Moodle XML by running whole
 * files through ImportQuestions and ExportQuestions and comparing the resulting TTest and the
 * report texts. The fixture QuestionFormatsTest sets up a picture folder for each test and keeps
 * the outcome of an import in m_ok and m_report, which the test then reads. Expected questions are
 * built with Q, turned into text by Show and compared without their picture folders. Round trips
 * export a test, import the file again and expect the same questions. Later tests feed damaged,
 * oversized or endless input and check that limits stop the reading. Two parameterized fixtures
 * take their cases by index from tables.
 */
#include "Cp1251.h"
#include "GiftFormat.h"
#include "HtmlEntities.h"
#include "HtmlText.h"
#include "Judging.h"
#include "MoodleXmlFormat.h"
#include "QuestionImport.h"
#include "TextUtils.h"

#include "AllocationPeak.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>

#include <cstring>
#include <ostream>

// Unicode texts in failure messages, not their code units.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The picture the tests embed, export and read back. Comparing stored files with these bytes shows
// that a picture comes through byte for byte, not merely that a file appeared.
const QByteArray kRedPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");

// Builds an expected question, its answers as pairs of text and value in the order the import must
// keep. Fields it leaves alone keep TTestQuestion's defaults, and since Show prints the time limit
// and the picture too, a comparison with such a question also requires that the import set
// neither.
TTestQuestion Q(quint8 kind, const char* text, QList<QPair<const char*, qint16>> answers, qint16 priority = 1)
{
    TTestQuestion q;
    q.Kind = kind;
    q.Question = Cp(text);
    q.Priority = priority;
    for (const auto& [t, v] : answers)
        q.Answers.append({Cp(t), v});
    return q;
}

// Puts the compared fields into one line of text, so that a failed comparison shows both questions
// in full. ExpectQuestions sees only what is printed here: a new member of TTestQuestion has to be
// added to be checked.
std::string Show(const TTestQuestion& q)
{
    // The text and the picture go in through one arg call, which replaces both in a single pass. A
    // "%5" inside the question text therefore stays text and is not taken for the picture's place.
    QString s = QStringLiteral("kind %1 prio %2 time %3 «%4» pic «%5»:")
                    .arg(q.Kind)
                    .arg(q.Priority)
                    .arg(q.TimeLimit)
                    .arg(FromCp1251(q.Question), FromCp1251(q.Picture));
    // Answers are written in list order, so a comparison also fails when an import reorders them.
    for (const TAnswer& a : q.Answers)
        s += QStringLiteral(" [%1 = %2]").arg(FromCp1251(a.Text)).arg(a.Value);
    return s.toStdString();
}

// The question without its picture's folder, to compare questions imported into different folders.
TTestQuestion Bare(TTestQuestion q)
{
    // q is a copy, so the caller's question keeps its full path for the checks that read the
    // stored file.
    q.Picture = BareFileName(q.Picture);
    return q;
}

// Compares the counts, then each question as text. Only the imported side goes through Bare, so
// expected pictures must be plain file names such as "red.png", not full paths.
void ExpectQuestions(const TTest& test, const QList<TTestQuestion>& expected)
{
    // Keeps at(i) below inside both lists. ASSERT leaves only this function and not the calling
    // test, so a caller that goes on to index Questions needs a size check of its own.
    ASSERT_EQ(test.Questions.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Show(Bare(test.Questions.at(i))), Show(expected.at(i))) << "question " << i + 1;
}

// Takes the numbers in the order of the notes, duplicates included: a question with two notes
// appears twice, as in {1, 1, 3, 5} of the GIFT export test.
QList<int> Numbers(const QList<TImportNote>& notes)
{
    QList<int> n;
    for (const TImportNote& note : notes)
        n.append(note.Number);
    return n;
}

// As the kiosk would: the right answer (every right variant ticked, any synonym typed) earns full marks.
void ExpectRightAnswerScoresFull(const TTestQuestion& q)
{
    // Names the question in the failures below, since this runs in loops over whole tests.
    SCOPED_TRACE(Show(q));
    const Judging::TPrepared prepared = Judging::Prepare(q);
    // With a maximum of 0 an answer worth nothing would equal the maximum and count as right, so
    // the checks below need a positive one.
    ASSERT_GT(prepared.MaxPoints, 0);
    if (q.Kind == qkSingleChoice) {
        // For a single choice the judge sees just the points of the picked answer and the maximum.
        // The full mark is judged first; then an answer must exist that carries it.
        const Judging::TJudgement j = Judging::JudgeSingleChoice(prepared.MaxPoints, prepared.MaxPoints);
        EXPECT_EQ(j.Outcome, Judging::TOutcome::Right);
        bool found = false;
        for (const TAnswer& a : q.Answers)
            found = found || a.Value == prepared.MaxPoints;
        EXPECT_TRUE(found);
        // Partial credit is not a right answer: with values 10, 5 and -5, both 5 and -5 must be
        // judged Wrong.
        for (const TAnswer& a : q.Answers)
            if (a.Value < prepared.MaxPoints) {
                EXPECT_EQ(Judging::JudgeSingleChoice(a.Value, prepared.MaxPoints).Outcome, Judging::TOutcome::Wrong);
            }
    } else if (q.Kind == qkMultipleChoice) {
        // Collects the ticked variants in one string, each text after a blank: values 5, 5 and -10
        // for Волга, Урал and Обь give " Волга Урал". Variants of zero or negative value stay out,
        // since ticking them would not be the right answer.
        AnsiString chosen;
        for (const TAnswer& a : q.Answers)
            if (a.Value > 0)
                chosen += ' ' + a.Text;
        const Judging::TJudgement j = Judging::JudgeMultipleChoice(q, chosen, prepared.MaxPoints);
        EXPECT_EQ(j.Outcome, Judging::TOutcome::Right);
        EXPECT_EQ(j.Points, prepared.MaxPoints);
    } else {
        // A key holds its synonyms joined by ¤, so "Толстой¤Лев Толстой" is tried twice, once as
        // each name. The keyed questions checked here have one key, so the first answer is the
        // whole of it.
        for (const AnsiString& synonym : SplitSynonyms(q.Answers.first().Text)) {
            const Judging::TJudgement j = Judging::JudgeKeyedAnswer(q, synonym, prepared.MaxPoints);
            EXPECT_EQ(j.Outcome, Judging::TOutcome::Right) << FromCp1251(synonym).toStdString();
        }
        // A text that matches no synonym must lose, or a judge that accepts everything would pass
        // the loop above.
        EXPECT_EQ(Judging::JudgeKeyedAnswer(q, Cp("совсем не то"), prepared.MaxPoints).Outcome,
                  Judging::TOutcome::Wrong);
    }
}

// m_ok and m_report are replaced by each import, so a test that compares runs has to save lines()
// before the next one, as the UTF-16 test does.
class QuestionFormatsTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first: the next line already asks it for a path.
        ProgramFolderTest::SetUp();
        m_pictures = pathInProgramFolder(QStringLiteral("pictures"));
        // The folder must exist before an import. ImportQuestions refuses a missing one instead of
        // creating it, as MissingFileAndUnusablePictureFolderAreErrors shows.
        ASSERT_TRUE(QDir().mkpath(m_pictures));
    }

    TTest import(const QString& path, TQuestionFormat format = TQuestionFormat::Auto)
    {
        TTest test;
        // A fresh report keeps the notes of an earlier import out of this one's checks.
        m_report = {};
        m_ok = ImportQuestions(path, format, m_pictures, test, m_report);
        return test;
    }

    // Imports a file of the test data that is expected to succeed. As the function returns a value
    // it cannot use ASSERT, so after a failure the test goes on with whatever was read and its
    // later checks may fail too.
    TTest importData(const char* name, TQuestionFormat format = TQuestionFormat::Auto)
    {
        TTest test = import(TestDataPath(QStringLiteral("formats/") + QLatin1String(name)), format);
        EXPECT_TRUE(m_ok) << m_report.Error.toStdString();
        return test;
    }

    // Puts a file made by the test into the program folder and returns its path, ready to be an
    // argument of import. The same name used again replaces the earlier file, which the UTF-16
    // test relies on.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = pathInProgramFolder(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    // The report lists skipped questions before changed ones, not by number: in
    // ShortAnswerPatternsAreNoKeys the line for question 2 stands above the one for question 1.
    // Exact comparisons must follow that order.
    QString lines() const { return m_report.Lines().join(u'\n'); }

    QString m_pictures;
    TImportReport m_report;
    bool m_ok = false;
};

} // namespace

// True/false questions become a single choice of Верно and Неверно with the right one at 10.
// Matching, numerical and essay questions and plain descriptions have no counterpart in the model
// and are skipped with the reason named. Values come out with the largest magnitude at 10: Волга
// and Урал hold 5 each beside a penalty of -10 for Обь.
TEST_F(QuestionFormatsTest, GiftKindsBecomeTheModelsKinds)
{
    const TTest test = importData("kinds.gift");
    // The caption is the file's name without its extension.
    EXPECT_EQ(test.Caption, Cp("kinds"));
    ExpectQuestions(
        test,
        {
            Q(qkSingleChoice, "Какой город — столица России?", {{"Москва", 10}, {"Санкт-Петербург", 0}, {"Казань", 0}}),
            Q(qkMultipleChoice, "Какие реки впадают в Каспийское море?", {{"Волга", 5}, {"Урал", 5}, {"Обь", -10}}),
            Q(qkKeyed, "Кто написал «Войну и мир»?", {{"Толстой¤Лев Толстой", 10}}),
            Q(qkSingleChoice, "Москва стоит на Волге.", {{"Верно", 0}, {"Неверно", 10}}),
            Q(qkSingleChoice, "Вода кипит при 100 °C на уровне моря.", {{"Верно", 10}, {"Неверно", 0}}),
            Q(qkSingleChoice, "Что выражает запись a=b {c} ~d #e \\f?",
              {{"Равенство = ~ и # тоже", 10}, {"Половина", 5}, {"Штраф", -5}}),
            Q(qkSingleChoice, "Выберите простое число & нажмите", {{"7", 10}, {"9", 0}}),
            Q(qkSingleChoice, "Москва — столица _____ и крупнейший город страны.", {{"России", 10}, {"Франции", 0}}),
            Q(qkSingleChoice, "Что означает ??", {{"Улыбку", 10}, {"Грусть", 0}}),
            Q(qkSingleChoice, "Какой ответ лучше?", {{"Первый", 10}, {"Второй", 5}, {"Третий", 0}}),
        });
    // 14 questions are read and 4 skipped, which leaves the 10 above. Numbers in the notes count
    // every question of the file, skipped ones included: the emoji question is number 13 though it
    // is the ninth in the test.
    EXPECT_EQ(m_report.Read, 14);
    EXPECT_EQ(m_report.Written, 10);
    EXPECT_EQ(Numbers(m_report.Skipped), (QList<int>{9, 10, 11, 12})) << lines().toStdString();
    const QString report = lines();
    for (const char* line : {"вопрос 9 «Пары» пропущен: вопрос на соответствие",
                             "вопрос 10 «Число» пропущен: числовой вопрос", "вопрос 11 «Эссе» пропущен: эссе",
                             "вопрос 12 «Это просто описание следующего раздела.» пропущен: описание без ответов",
                             "вопрос 13 «Эмодзи»: текст вопроса: символ U+1F600 «😀» не записывается в кодировке 1251 "
                             "и заменён на «?»"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(line))) << line << "\n" << report.toStdString();
    // The emoji of question 13 is the single change; a further one would be a loss that the lines
    // above do not name.
    EXPECT_EQ(m_report.Changed.size(), 1) << report.toStdString();
}

// Bytes that do not decode as UTF-8 are taken as code page 1251, and this by itself puts no note
// in the report.
TEST_F(QuestionFormatsTest, GiftThatIsNoUtf8IsReadAsCp1251)
{
    const TTest test = importData("cp1251.gift");
    EXPECT_EQ(test.Caption, Cp("cp1251"));
    // The same bytes under a name with ☺, which 1251 cannot hold: the caption is left empty
    // instead of getting a '?', and the import still succeeds.
    WriteFileBytes(pathInProgramFolder(QStringLiteral("банк ☺.gift")),
                   ReadFileBytes(TestDataPath(QStringLiteral("formats/cp1251.gift"))));
    EXPECT_EQ(import(pathInProgramFolder(QStringLiteral("банк ☺.gift"))).Caption, AnsiString());
    EXPECT_TRUE(m_ok);
    ExpectQuestions(test, {
                              Q(qkSingleChoice, "Столица Франции — это", {{"Париж", 10}, {"Лион", 0}, {"Марсель", 0}}),
                              Q(qkKeyed, "Река, на которой стоит Санкт-Петербург", {{"Нева¤река Нева", 10}}),
                          });
    EXPECT_TRUE(m_report.Skipped.isEmpty() && m_report.Changed.isEmpty()) << lines().toStdString();
}

// Question 3 lacks its ANSWER line and question 4 names a letter that has no option. Both are
// skipped with a reason, and neither disturbs the two good questions.
TEST_F(QuestionFormatsTest, AikenQuestionsAreSingleChoiceAndBrokenOnesReported)
{
    const TTest test = importData("kinds.aiken");
    ExpectQuestions(test, {
                              Q(qkSingleChoice, "Какая планета ближе всех к Солнцу?",
                                {{"Венера", 0}, {"Меркурий", 10}, {"Марс", 0}}),
                              Q(qkSingleChoice, "What is 2 + 2?", {{"3", 0}, {"4", 10}}),
                          });
    EXPECT_EQ(lines(), QStringLiteral("вопрос 3 «Вопрос без строки ответа» пропущен: нет строки ANSWER\n"
                                      "вопрос 4 «Вопрос с неверной буквой» пропущен: ответ ANSWER: D не называет "
                                      "ни одного варианта"));
}

// Pictures are stored in m_pictures and the question holds the full path. A question has room for
// one picture, so b.png, the second one of question 2, is reported and left out.
TEST_F(QuestionFormatsTest, MoodleXmlKindsPicturesAndGrades)
{
    const TTest test = importData("kinds.xml");
    TTestQuestion first = Q(qkSingleChoice, "Какой элемент обозначают символом H?",
                            {{"Водород", 10}, {"Гелий", 0}, {"Ртуть & свинец", -5}}, 3);
    // Q has no argument for the picture, so it is set here, as a plain name because
    // ExpectQuestions strips the folder from the imported side.
    first.Picture = "red.png";
    TTestQuestion second =
        Q(qkMultipleChoice, "Отметьте благородные газы:", {{"Неон", 5}, {"Аргон", 5}, {"Азот", -10}}, 10);
    second.Picture = "a.png";
    ExpectQuestions(test, {
                              first,
                              second,
                              Q(qkSingleChoice, "Вода — это H2O.", {{"Верно", 10}, {"Неверно", 0}}, 1),
                              Q(qkKeyed, "Назовите газ, которым мы дышим", {{"кислород¤O2", 10}}),
                              Q(qkSingleChoice, "Чему равно ? единиц?", {{"Их числу", 10}, {"Нулю", 0}}),
                          });
    ASSERT_EQ(test.Questions.size(), 5);
    // The comparison above ignores folders, so the full path and the bytes of the stored file are
    // checked apart.
    EXPECT_EQ(FromCp1251(test.Questions.at(0).Picture), m_pictures + QStringLiteral("/red.png"));
    EXPECT_EQ(ReadFileBytes(FromCp1251(test.Questions.at(0).Picture)), kRedPng);
    EXPECT_EQ(Numbers(m_report.Skipped), (QList<int>{5, 6}));
    const QString report = lines();
    // The accepted answers of a short-answer question become synonyms under one value, which
    // leaves no place for a partly graded one: «воздух» is dropped and named instead of being
    // raised to full marks.
    for (const char* line :
         {"вопрос 5 «Пары» пропущен: вопрос на соответствие", "вопрос 6 «Эссе» пропущен: эссе",
          "вопрос 2 «Благородные газы»: второй рисунок b.png не перенесён: у вопроса один рисунок",
          "вопрос 4 «Кислород»: ответы с неполной оценкой не перенесены: «воздух»",
          "вопрос 7 «Формула»: текст вопроса: символ U+2211 «∑» не записывается в кодировке 1251 и заменён на «?»"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(line))) << line << "\n" << report.toStdString();
    // Questions 2, 4 and 7 have one change each.
    EXPECT_EQ(m_report.Changed.size(), 3) << report.toStdString();
}

// Equal texts and values do not yet show that the right answer earns full marks, so the imported
// questions also go through the judge.
TEST_F(QuestionFormatsTest, EveryImportedQuestionIsJudgedRightWithItsRightAnswer)
{
    for (const char* name : {"kinds.gift", "cp1251.gift", "kinds.aiken", "kinds.xml"}) {
        SCOPED_TRACE(name);
        const TTest test = importData(name);
        // An empty import would let the loop below pass without checking anything.
        EXPECT_FALSE(test.Questions.isEmpty());
        for (const TTestQuestion& q : test.Questions)
            ExpectRightAnswerScoresFull(q);
    }
}

// An import must not replace a file already in the folder; a taken name gets the next free number.
// red.png is taken at the start, so the first import stores red_2.png and a.png, the second
// red_3.png and a_2.png.
TEST_F(QuestionFormatsTest, PicturesOfTheSameNameGetFilesOfTheirOwn)
{
    WriteFileBytes(m_pictures + QStringLiteral("/red.png"), "an older file");
    const TTest once = importData("kinds.xml");
    const TTest twice = importData("kinds.xml");
    QStringList names;
    for (const TTest* t : {&once, &twice})
        for (const TTestQuestion& q : t->Questions)
            if (!q.Picture.isEmpty())
                names.append(FromCp1251(BareFileName(q.Picture)));
    EXPECT_EQ(names, (QStringList{QStringLiteral("red_2.png"), QStringLiteral("a.png"), QStringLiteral("red_3.png"),
                                  QStringLiteral("a_2.png")}));
    EXPECT_EQ(ReadFileBytes(m_pictures + QStringLiteral("/red.png")), QByteArray("an older file"));
    EXPECT_EQ(ReadFileBytes(m_pictures + QStringLiteral("/red_3.png")), kRedPng);
}

TEST_F(QuestionFormatsTest, FormatIsToldFromTheContentOrForced)
{
    // Blanks, a byte order mark or a comment may stand before the opening <?xml, <!DOCTYPE or
    // <quiz>. The element name must be quiz to its end: <quizzical>, like <b> or <p>, leaves the
    // choice to what follows, braces for GIFT and lettered options with an ANSWER line for Aiken.
    // Auto as a result means that nothing was recognised.
    const struct
    {
        // The two UTF-16 heads are given with their lengths, 12 and 14 bytes, because a QByteArray
        // built from a plain literal ends at the first NUL, and half of their bytes after the mark
        // are NUL.
        QByteArray head;
        TQuestionFormat format;
    } cases[] = {
        {"<?xml version=\"1.0\"?><quiz/>", TQuestionFormat::MoodleXml},
        {"\xEF\xBB\xBF  \n<quiz>", TQuestionFormat::MoodleXml},
        {"Q?\nA. one\nB) two\nANSWER: A\n", TQuestionFormat::Aiken},
        {"// c\n::t:: q {=a ~b}\n", TQuestionFormat::Gift},
        {"<b>Жирный</b> вопрос {=a ~b}\n", TQuestionFormat::Gift},
        {"<p>Абзац</p>\nA. one\nB. two\nANSWER: B\n", TQuestionFormat::Aiken},
        {"<quizzical> {=a ~b}\n", TQuestionFormat::Gift},
        {"<!-- выгрузка -->\n<quiz>\n", TQuestionFormat::MoodleXml},
        {"<quiz/>", TQuestionFormat::MoodleXml},
        {"<!DOCTYPE quiz>", TQuestionFormat::MoodleXml},
        {QByteArray("\xFF\xFE<\0?\0x\0m\0l\0", 12), TQuestionFormat::MoodleXml},
        {QByteArray("\xFE\xFF\0<\0q\0u\0i\0z\0>", 14), TQuestionFormat::MoodleXml},
        {"just some words\n", TQuestionFormat::Auto},
        {"", TQuestionFormat::Auto},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectQuestionFormat(c.head), c.format) << c.head.constData();
    // Names in capitals and in small letters are both taken, while "xml" alone names no format.
    EXPECT_EQ(QuestionFormatByName(QStringLiteral("GIFT")), TQuestionFormat::Gift);
    EXPECT_EQ(QuestionFormatByName(QStringLiteral("moodlexml")), TQuestionFormat::MoodleXml);
    EXPECT_EQ(QuestionFormatByName(QStringLiteral("aiken")), TQuestionFormat::Aiken);
    EXPECT_EQ(QuestionFormatByName(QStringLiteral("xml")), std::nullopt);

    // Forced: the Aiken file read as GIFT has no answer blocks, so every chunk is a description.
    const TTest forced = importData("kinds.aiken", TQuestionFormat::Gift);
    EXPECT_TRUE(forced.Questions.isEmpty());
    // The four questions of kinds.aiken, the two good ones included, end up as skipped
    // descriptions.
    EXPECT_EQ(m_report.Skipped.size(), 4);
    import(write(QStringLiteral("words.txt"), "just some words\n"));
    // An unrecognised format makes the import fail, instead of succeeding with an empty test.
    EXPECT_FALSE(m_ok);
    EXPECT_TRUE(m_report.Error.contains(QStringLiteral("формат не распознан"))) << m_report.Error.toStdString();
}

// Without a format marker GIFT text is taken as plain, so the tags stay in the question. Under
// [html] they are removed, as a case in DetailAt's table shows.
TEST_F(QuestionFormatsTest, GiftThatOpensWithATagIsReadAsGift)
{
    const TTest test = import(write(QStringLiteral("bold.gift"), "<b>Жирный</b> вопрос {=a ~b}\n"));
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    ExpectQuestions(test, {Q(qkSingleChoice, "<b>Жирный</b> вопрос", {{"a", 10}, {"b", 0}})});
}

// The byte order mark has to win over the encoding named in the declaration. Both byte orders are
// read with the format detected and forced, and questions and report must equal those of the UTF-8
// file.
TEST_F(QuestionFormatsTest, Utf16MoodleXmlIsReadWhateverItsDeclarationSays)
{
    // kinds.xml declares UTF-8, as a file saved again by Notepad as "Unicode" still does.
    const QString utf8 = QString::fromUtf8(ReadFileBytes(TestDataPath(QStringLiteral("formats/kinds.xml"))));
    // Guards the premise: if kinds.xml stopped declaring UTF-8, the files written below would no
    // longer contradict their declaration.
    ASSERT_TRUE(utf8.contains(QStringLiteral("encoding=\"UTF-8\"")));
    QList<TTestQuestion> expected;
    // Looping over a member of the returned temporary works because Questions is a data member,
    // which keeps the whole TTest alive; a getter returning a reference could leave it dangling.
    for (const TTestQuestion& q : importData("kinds.xml").Questions)
        expected.append(Bare(q));
    const QString expectedLines = lines();
    for (const QStringConverter::Encoding encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        // Each byte order needs a new encoder, as the mark is written only at the start of an
        // encoder's output.
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const QString path = write(QStringLiteral("utf16.xml"), encoder.encode(utf8));
        for (const TQuestionFormat format : {TQuestionFormat::Auto, TQuestionFormat::MoodleXml}) {
            // Tells the four combinations apart in a failure: the encoding in the tens, the format
            // in the units.
            SCOPED_TRACE(int(encoding) * 10 + int(format));
            // Emptied before each import, or the pictures of the round before would push the names
            // on to red_2.png and a_2.png and the comparison would fail.
            ASSERT_TRUE(QDir(m_pictures).removeRecursively() && QDir().mkpath(m_pictures));
            const TTest test = import(path, format);
            ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
            ExpectQuestions(test, expected);
            EXPECT_EQ(lines(), expectedLines);
        }
    }
}

namespace {

// A test of every kind the formats can carry, values already in the form an import gives back.
TTest ExportableTest(const QString& picture)
{
    // The largest magnitude is 10 in each choice, because an import from percentages alone scales
    // them that way: 10, 10 and -5 go out as 50, 50 and -25 % and come back as 10, 10 and -5.
    // Other values may return changed from GIFT, which has no place to note them.
    TTest test;
    // The text holds characters to which the formats give a meaning: tags, & and quotes for XML
    // and HTML, braces, =, ~, # and : for GIFT. "<b>не тег</b>" must come back as text and not as
    // bold.
    TTestQuestion single = Q(qkSingleChoice, "Какой газ легче воздуха? <b>не тег</b> & \"кавычки\" {скобки} a=b ~ # :",
                             {{"Водород", 10}, {"Азот", 0}, {"Гелий", 5}, {"Хлор", -5}}, 4);
    // A full path when the test is to be exported, a plain name when it is the expected result,
    // empty for no picture.
    single.Picture = ToCp1251(picture);
    test.Questions.append(single);
    // Two answers with the top value must leave the question a single choice: the kind comes from
    // the file's markers, not from the number of right answers.
    test.Questions.append(Q(qkSingleChoice, "Два лучших ответа", {{"Первый", 10}, {"Второй", 10}, {"Нет", 0}}));
    test.Questions.append(Q(qkMultipleChoice, "Отметьте металлы", {{"Железо", 10}, {"Медь", 10}, {"Сера", -5}}, 2));
    // The opposite case: having one right answer must not turn a multiple choice into a single
    // one.
    test.Questions.append(Q(qkMultipleChoice, "Один верный среди многих", {{"Да", 10}, {"Нет", 0}}));
    test.Questions.append(Q(qkKeyed, "Столица России", {{"Москва¤город Москва", 10}}, 10));
    // The star belongs to the answer and has to be told from the wildcard of short answers in both
    // formats.
    test.Questions.append(Q(qkKeyed, "Запишите произведение пяти и трёх", {{"15¤5*3", 10}}));
    return test;
}

} // namespace

TEST_F(QuestionFormatsTest, MoodleXmlExportComesBackTheSame)
{
    const QString picture = pathInProgramFolder(QStringLiteral("h2.png"));
    WriteFileBytes(picture, kRedPng);
    TTest test = ExportableTest(picture);
    // Neither of these can be written: question 7 has two keys where a short answer takes one, and
    // question 8 has no answer above 0. They come last, so the six written ones keep their
    // numbers.
    test.Questions.append(Q(qkKeyed, "Два ключа", {{"a", 5}, {"b", 5}}));
    test.Questions.append(Q(qkSingleChoice, "Без верного", {{"a", 0}, {"b", -1}}));
    // The limit does not reach the file, which is reported as the one change, for question 2. The
    // expected test has no limit, so one that did come back would fail the comparison.
    test.Questions[1].TimeLimit = 30;

    const QString xml = pathInProgramFolder(QStringLiteral("out.xml"));
    TImportReport out;
    EXPECT_EQ(ExportQuestions(test, xml, TQuestionFormat::MoodleXml, out), 6);
    EXPECT_EQ(Numbers(out.Skipped), (QList<int>{7, 8}));
    // In a Moodle short answer a bare * matches any text, so the key's star is written with a
    // backslash, which the import takes off again.
    EXPECT_TRUE(ReadFileBytes(xml).contains("<text>5\\*3</text>")) << "a star, not the wildcard";
    EXPECT_EQ(out.Skipped.at(0).Text,
              QStringLiteral("ключей 2, а короткий ответ принимает только вопрос с одним ключом"));
    EXPECT_EQ(Numbers(out.Changed), (QList<int>{2}));

    const TTest back = import(xml);
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    EXPECT_TRUE(m_report.Skipped.isEmpty() && m_report.Changed.isEmpty()) << lines().toStdString();
    TTest expected = ExportableTest(QStringLiteral("h2.png"));
    ExpectQuestions(back, expected.Questions);
    EXPECT_EQ(ReadFileBytes(FromCp1251(back.Questions.at(0).Picture)), kRedPng);
    for (const TTestQuestion& q : back.Questions)
        ExpectRightAnswerScoresFull(q);
}

TEST_F(QuestionFormatsTest, GiftExportComesBackWithoutPicturesAndPriorities)
{
    const QString picture = pathInProgramFolder(QStringLiteral("h2.png"));
    WriteFileBytes(picture, kRedPng);
    const TTest test = ExportableTest(picture);
    const QString gift = pathInProgramFolder(QStringLiteral("out.gift"));
    TImportReport out;
    EXPECT_EQ(ExportQuestions(test, gift, TQuestionFormat::Gift, out), 6);
    const QString report = out.Lines().join(u'\n');
    EXPECT_TRUE(report.contains(QStringLiteral("рисунок h2.png не переносится: GIFT не хранит рисунков")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("приоритет 4 не переносится"))) << report.toStdString();
    // Question 1 loses its picture and its priority of 4, which makes two notes. Questions 3 and 5
    // lose the priorities 2 and 10. The others have priority 1 and lose nothing.
    EXPECT_EQ(Numbers(out.Changed), (QList<int>{1, 1, 3, 5}));

    const TTest back = import(gift);
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    EXPECT_TRUE(m_report.Skipped.isEmpty() && m_report.Changed.isEmpty()) << lines().toStdString();
    TTest expected = ExportableTest({});
    // Nothing in the file tells the priority, so the import gives back 1 for each question.
    for (TTestQuestion& q : expected.Questions)
        q.Priority = 1;
    ExpectQuestions(back, expected.Questions);
}

// A single choice is graded against its best answer: 4, 2 and -8 over 4 give 100, 50 and -200 %,
// the last held at -100 and reported. A multiple choice is graded against the sum of its positive
// values: 3, 1 and -1 over 4 give 75, 25 and -25 %.
TEST_F(QuestionFormatsTest, ExportWritesFractionsFromTheValues)
{
    TTest test;
    test.Questions.append(Q(qkSingleChoice, "s", {{"a", 4}, {"b", 2}, {"c", -8}}));
    test.Questions.append(Q(qkMultipleChoice, "m", {{"a", 3}, {"b", 1}, {"c", -1}}));
    const QString xml = pathInProgramFolder(QStringLiteral("f.xml"));
    TImportReport out;
    ExportQuestions(test, xml, TQuestionFormat::MoodleXml, out);
    const QByteArray bytes = ReadFileBytes(xml);
    for (const char* fraction : {"fraction=\"100\"", "fraction=\"50\"", "fraction=\"-100\"", "fraction=\"75\"",
                                 "fraction=\"25\"", "fraction=\"-25\""})
        EXPECT_TRUE(bytes.contains(fraction)) << fraction;
    EXPECT_TRUE(bytes.contains("<single>true</single>"));
    EXPECT_TRUE(bytes.contains("<single>false</single>"));
    EXPECT_EQ(Numbers(out.Changed), (QList<int>{1}));

    const QString gift = pathInProgramFolder(QStringLiteral("f.gift"));
    // A choice with one answer cannot be written; it is reported as number 3 and leaves no trace
    // in the file compared below.
    test.Questions.append(Q(qkSingleChoice, "one", {{"a", 1}}));
    ExportQuestions(test, gift, TQuestionFormat::Gift, out);
    EXPECT_EQ(Numbers(out.Skipped), (QList<int>{3}));
    // The whole file is compared, since the marks carry the kind: = stands for the full answer of
    // a single choice, while a multiple choice uses ~ with a percentage throughout. A blank line
    // ends each question.
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(gift)),
              QStringLiteral("::s::[plain]s {\n    =a\n    ~%50%b\n    ~%-100%c\n}\n\n"
                             "::m::[plain]m {\n    ~%75%a\n    ~%25%b\n    ~%-25%c\n}\n\n"));

    // The only question has two keys and is skipped. An export that writes nothing leaves no file
    // behind, rather than an empty quiz.
    TTest nothing;
    nothing.Questions.append(Q(qkKeyed, "k", {{"a", 1}, {"b", 1}}));
    const QString none = pathInProgramFolder(QStringLiteral("none.xml"));
    EXPECT_EQ(ExportQuestions(nothing, none, TQuestionFormat::MoodleXml, out), 0);
    EXPECT_FALSE(QFile::exists(none));
}

// A fraction outside Moodle's list moves to the nearest one on it and is reported: 3 of 7 is
// 42.85714 % and goes out as 40. Fractions on the list, such as 33.33333 and 14.28571, pass
// without a note. In the last case the shares 1, 2 and 4 of 7 become 14.28571, 30 and 60; their
// sum of 104.28571 gets a note of its own.
TEST_F(QuestionFormatsTest, ExportWritesOnlyMoodlesGradesAndReportsEachChange)
{
    const struct
    {
        quint8 kind;
        QList<QPair<const char*, qint16>> answers;
        QList<const char*> fractions; // as written, in the answers' order
        // The exact texts of the report in their order, empty where the fractions were on the list
        // already.
        QStringList notes;
    } cases[] = {
        {qkSingleChoice,
         {{"a", 3}, {"b", 7}},
         {"40", "100"},
         {QStringLiteral("вариант 1: доля 42.85714% записана как 40%, ближайшей оценкой из списка Moodle")}},
        {qkSingleChoice, {{"a", 1}, {"b", 3}, {"c", -2}}, {"33.33333", "100", "-66.66667"}, {}},
        {qkSingleChoice, {{"a", 10}, {"b", 9}, {"c", 1}}, {"100", "90", "10"}, {}},
        // A tie goes to the grade Moodle's list names first: 95 % to 100 %.
        {qkSingleChoice,
         {{"a", 19}, {"b", 20}},
         {"100", "100"},
         {QStringLiteral("вариант 1: доля 95% записана как 100%, ближайшей оценкой из списка Moodle")}},
        {qkMultipleChoice,
         {{"a", 2}, {"b", 5}, {"c", -1}},
         {"30", "70", "-14.28571"},
         {QStringLiteral("вариант 1: доля 28.57143% записана как 30%, ближайшей оценкой из списка Moodle"),
          QStringLiteral("вариант 2: доля 71.42857% записана как 70%, ближайшей оценкой из списка Moodle")}},
        {qkMultipleChoice,
         {{"a", 1}, {"b", 2}, {"c", 4}},
         {"14.28571", "30", "60"},
         {QStringLiteral("вариант 2: доля 28.57143% записана как 30%, ближайшей оценкой из списка Moodle"),
          QStringLiteral("вариант 3: доля 57.14286% записана как 60%, ближайшей оценкой из списка Moodle"),
          QStringLiteral("доли верных вариантов после замены дают вместе 104.28571%, а не 100%")}},
    };
    for (const auto& c : cases) {
        TTest test;
        test.Questions.append(Q(c.kind, "q", c.answers));
        SCOPED_TRACE(Show(test.Questions.first()));
        const QString xml = pathInProgramFolder(QStringLiteral("grades.xml"));
        TImportReport out;
        ASSERT_EQ(ExportQuestions(test, xml, TQuestionFormat::MoodleXml, out), 1);
        const QString written = QString::fromUtf8(ReadFileBytes(xml));
        QStringList fractions;
        // Finds the fractions in file order, so a missing, extra or reordered answer fails the
        // comparison as well.
        static const QRegularExpression fraction(QStringLiteral("fraction=\"([^\"]*)\""));
        for (const QRegularExpressionMatch& m : fraction.globalMatch(written))
            fractions.append(m.captured(1));
        QStringList expected;
        for (const char* f : c.fractions)
            expected.append(QLatin1String(f));
        EXPECT_EQ(fractions, expected);
        QStringList notes;
        for (const TImportNote& n : out.Changed)
            notes.append(n.Text);
        EXPECT_EQ(notes, c.notes);

        // GIFT goes through the same list: Moodle's import checks every format's fractions.
        const QString gift = pathInProgramFolder(QStringLiteral("grades.gift"));
        TImportReport giftOut;
        ASSERT_EQ(ExportQuestions(test, gift, TQuestionFormat::Gift, giftOut), 1);
        const QString giftText = QString::fromUtf8(ReadFileBytes(gift));
        for (const char* f : c.fractions) {
            // The cases with a fraction of 100 are single choices, where GIFT marks the full
            // answer with = and writes no percentage to look for.
            if (QByteArray(f) != "100") {
                EXPECT_TRUE(giftText.contains(QStringLiteral("%") + QLatin1String(f) + u'%'))
                    << f << giftText.toStdString();
            }
        }
        EXPECT_EQ(giftOut.Changed.size(), c.notes.size());
    }
}

// The grades alone lose information, as 3 of 7 goes out as 40 %. The export therefore notes the
// values in comments beside them, and the import uses these as long as they agree with the
// fractions.
TEST_F(QuestionFormatsTest, ValuesComeBackWithTheirRatios)
{
    TTest test;
    test.Questions.append(Q(qkSingleChoice, "Три и семь", {{"a", 3}, {"b", 7}, {"c", 0}}));
    test.Questions.append(Q(qkSingleChoice, "Треть", {{"a", 1}, {"b", 3}}));
    test.Questions.append(Q(qkMultipleChoice, "Семь частей", {{"a", 1}, {"b", 2}, {"c", 4}, {"d", -3}}));
    const QString xml = pathInProgramFolder(QStringLiteral("ratios.xml"));
    TImportReport out;
    ASSERT_EQ(ExportQuestions(test, xml, TQuestionFormat::MoodleXml, out), 3);

    // The values written beside Moodle's grades come back as they were.
    const TTest back = import(xml);
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    ExpectQuestions(back, test.Questions);

    // Without them (Moodle's own export), the grades' ratios still hold where whole values give them, and are
    // rounded on a scale of 10 where none do; a fraction changed by hand makes the values beside it void.
    QByteArray bare = ReadFileBytes(xml);
    // The pattern stops at the first >, so it relies on none standing inside a comment; the
    // assertion below catches a comment left over.
    static const QRegularExpression comment(QStringLiteral("<!--[^>]*-->"));
    bare = QString::fromUtf8(bare).remove(comment).toUtf8();
    ASSERT_FALSE(bare.contains("value in the test"));
    // 40 and 100 become 4 and 10. 33.33333 and 100 stand as 1 to 3, which 3 and 9 keep exactly.
    // For 14.28571, 30, 60 and -40 no whole values up to 10 fit, so 60 is set to 10 and the rest
    // rounded: 2.38 to 2, 30 to 5, and -6.67 to -7.
    ExpectQuestions(import(write(QStringLiteral("bare.xml"), bare)),
                    {Q(qkSingleChoice, "Три и семь", {{"a", 4}, {"b", 10}, {"c", 0}}),
                     Q(qkSingleChoice, "Треть", {{"a", 3}, {"b", 9}}),
                     Q(qkMultipleChoice, "Семь частей", {{"a", 2}, {"b", 5}, {"c", 10}, {"d", -7}})});
    QByteArray edited = ReadFileBytes(xml);
    // Only the first question has a grade of 40, so only its values stop matching. It falls back
    // to the grades, 50 and 100 giving 5 and 10, while the other two questions keep their noted
    // values.
    edited.replace("fraction=\"40\"", "fraction=\"50\"");
    ExpectQuestions(import(write(QStringLiteral("edited.xml"), edited)),
                    {Q(qkSingleChoice, "Три и семь", {{"a", 5}, {"b", 10}, {"c", 0}}),
                     Q(qkSingleChoice, "Треть", {{"a", 1}, {"b", 3}}),
                     Q(qkMultipleChoice, "Семь частей", {{"a", 1}, {"b", 2}, {"c", 4}, {"d", -3}})});
}

// The link in the question text is percent-encoded from UTF-8, so a blank becomes %20 and №
// becomes %E2%84%96, while the file element keeps the name as it is. The import has to match the
// two forms.
TEST_F(QuestionFormatsTest, PictureLinksArePercentEncodedAsMoodleWritesThem)
{
    // Cyrillic letters, blanks, №, brackets and + all need encoding in the link. They also exist
    // in code page 1251, in which the question stores its picture path.
    const QString picture = pathInProgramFolder(QStringLiteral("мой рисунок №1 (a+b).png"));
    WriteFileBytes(picture, kRedPng);
    TTest test;
    TTestQuestion q = Q(qkSingleChoice, "С рисунком", {{"a", 10}, {"b", 0}});
    q.Picture = ToCp1251(picture);
    test.Questions.append(q);
    const QString xml = pathInProgramFolder(QStringLiteral("link.xml"));
    TImportReport out;
    ASSERT_EQ(ExportQuestions(test, xml, TQuestionFormat::MoodleXml, out), 1);
    const QString written = QString::fromUtf8(ReadFileBytes(xml));
    EXPECT_TRUE(written.contains(QStringLiteral("<img src=\"@@PLUGINFILE@@/"
                                                "%D0%BC%D0%BE%D0%B9%20%D1%80%D0%B8%D1%81%D1%83%D0%BD%D0%BE%D0%BA%20"
                                                "%E2%84%961%20%28a%2Bb%29.png\"")))
        << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("<file name=\"мой рисунок №1 (a+b).png\""))) << written.toStdString();
    const TTest back = import(xml);
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    ASSERT_EQ(back.Questions.size(), 1);
    EXPECT_EQ(FromCp1251(BareFileName(back.Questions.at(0).Picture)), QStringLiteral("мой рисунок №1 (a+b).png"));
}

TEST_F(QuestionFormatsTest, GiftEscapesSurviveTheRoundTrip)
{
    const QString text = QStringLiteral("a\\b ~c =d #e {f} g:h :: \\n");
    EXPECT_EQ(EscapeGift(text), QStringLiteral("a\\\\b \\~c \\=d \\#e \\{f\\} g\\:h \\:\\: \\\\n"));
    QList<TForeignQuestion> read;
    // The same escaped text serves as title, question and answer, because different marks end each
    // of these places. The added ~x makes the block a choice of two.
    ReadGift(QStringLiteral("::") + EscapeGift(text) + QStringLiteral("::") + EscapeGift(text) + QStringLiteral("{=") +
                 EscapeGift(text) + QStringLiteral(" ~x}"),
             [&](TForeignQuestion&& q) { read.append(std::move(q)); });
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.at(0).Title, text);
    EXPECT_EQ(read.at(0).Text, text);
    EXPECT_EQ(read.at(0).Answers.at(0).Text, text);
}

// Keys are compared literally, so a pattern cannot become one. The escaped star of 5\*3 is a plain
// character and stays; «пятн*» is dropped with a note; a question left with nothing but patterns
// is skipped.
TEST_F(QuestionFormatsTest, ShortAnswerPatternsAreNoKeys)
{
    const QString gift =
        write(QStringLiteral("stars.gift"), QStringLiteral("::Звезда::Пять на три {=5\\*3 =пятнадцать =пятн*}\n\n"
                                                           "::Шаблон::Город на М {=М*}\n")
                                                .toUtf8());
    const TTest test = import(gift);
    ASSERT_TRUE(m_ok);
    ExpectQuestions(test, {Q(qkKeyed, "Пять на три", {{"5*3¤пятнадцать", 10}})});
    EXPECT_EQ(lines(), QStringLiteral("вопрос 2 «Шаблон» пропущен: ответы с шаблоном * («М*»): ключи сравниваются без "
                                      "шаблонов\n"
                                      "вопрос 1 «Звезда»: ответы с шаблоном * не перенесены: «пятн*»"));
}

// One bad byte must not switch the whole file to 1251, which would garble the Cyrillic around it.
// The byte is read as U+FFFD, and as 1251 has no such character it ends up as the '?' before
// «вопрос».
TEST_F(QuestionFormatsTest, DamagedUtf8IsReadAsUtf8AndEachBrokenByteReported)
{
    const QByteArray bytes = QStringLiteral("::Один::Первый вопрос {=да ~нет}\n\n::Два::Второй ").toUtf8() + "\xFF" +
                             QStringLiteral("вопрос {=да ~нет}\n").toUtf8();
    const TTest test = import(write(QStringLiteral("damaged.gift"), bytes));
    ASSERT_TRUE(m_ok);
    ExpectQuestions(test, {Q(qkSingleChoice, "Первый вопрос", {{"да", 10}, {"нет", 0}}),
                           Q(qkSingleChoice, "Второй ?вопрос", {{"да", 10}, {"нет", 0}})});
    EXPECT_EQ(lines(), QStringLiteral("вопрос 2 «Два»: текст вопроса: символ U+FFFD «\uFFFD» не записывается в "
                                      "кодировке 1251 и заменён на «?»"));
}

// The PDF comes first but is no picture, so it is reported and the next file is taken. Only the
// last part of "../../x/dot.PNG" becomes the stored name, which keeps the file inside the picture
// folder, and an extension in capitals counts as well.
TEST_F(QuestionFormatsTest, TheFirstEmbeddedPictureOfAShownKindBecomesThePicture)
{
    const QByteArray xml = "<?xml version=\"1.0\"?><quiz><question type=\"multichoice\"><name><text>q</text></name>"
                           "<questiontext format=\"html\"><text>t</text>"
                           "<file name=\"notes.pdf\" encoding=\"base64\">JVBERi0=</file>"
                           "<file name=\"../../x/dot.PNG\" encoding=\"base64\">" +
                           kRedPng.toBase64() +
                           "</file></questiontext><single>true</single><answer fraction=\"100\"><text>a</text></answer>"
                           "<answer fraction=\"0\"><text>b</text></answer></question></quiz>";
    const TTest test = import(write(QStringLiteral("pdf.xml"), xml));
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    ASSERT_EQ(test.Questions.size(), 1);
    EXPECT_EQ(FromCp1251(test.Questions.at(0).Picture), m_pictures + QStringLiteral("/dot.PNG"));
    EXPECT_EQ(ReadFileBytes(m_pictures + QStringLiteral("/dot.PNG")), kRedPng);
    EXPECT_EQ(lines(), QStringLiteral("вопрос 1 «q»: файл notes.pdf не перенесён: программа тестирования показывает "
                                      "только рисунки BMP, ICO, JPEG, GIF, PNG, EMF и WMF"));
}

// Here the picture comes in <image> and <image_base64> beside the question text, and both are
// needed. A name without data or data without a name is reported and dropped; when both are empty
// there is nothing to report.
TEST_F(QuestionFormatsTest, PicturesOfMoodleOneTagsAreTakenAsTheTextsFiles)
{
    // Ends with </question>: each case below opens the element and leaves the closing to this.
    const QByteArray answers = "<single>true</single><answer fraction=\"100\"><text>a</text></answer>"
                               "<answer fraction=\"0\"><text>b</text></answer></question>\n";
    const QByteArray png = kRedPng.toBase64();
    // The six cases in order: bytes broken over two lines, tags placed ahead of the text's own
    // file, a link without data, data without a name, bytes that are not base64, and empty tags.
    const QByteArray xml =
        "<?xml version=\"1.0\"?><quiz>\n"
        // Moodle 1.9 wrote the name first, the bytes after it, both beside the question text.
        "<question type=\"multichoice\"><name><text>old</text></name><questiontext format=\"html\"><text>t</text>"
        "</questiontext><image>course/red.png</image><image_base64>\n" +
        png.left(20) + "\n" + png.mid(20) + "\n</image_base64>" + answers +
        // The text's own file comes first, as in Moodle.
        "<question type=\"multichoice\"><name><text>both</text></name><image_base64>" + png +
        "</image_base64><image>second.png</image><questiontext format=\"html\"><text>t</text>"
        "<file name=\"first.png\" encoding=\"base64\">" +
        png + "</file></questiontext>" + answers +
        "<question type=\"multichoice\"><name><text>link</text></name><questiontext><text>t</text></questiontext>"
        "<image>http://example.org/away.png</image><image_base64></image_base64>" +
        answers +
        "<question type=\"multichoice\"><name><text>unnamed</text></name><questiontext><text>t</text>"
        "</questiontext><image></image><image_base64>" +
        png + "</image_base64>" + answers +
        "<question type=\"multichoice\"><name><text>broken</text></name><questiontext><text>t</text>"
        "</questiontext><image>bad.gif</image><image_base64>!!</image_base64>" +
        answers +
        "<question type=\"multichoice\"><name><text>none</text></name><questiontext><text>t</text>"
        "</questiontext><image></image><image_base64></image_base64>" +
        answers + "</quiz>";
    const TTest test = import(write(QStringLiteral("old.xml"), xml));
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    ASSERT_EQ(test.Questions.size(), 6);
    QStringList pictures;
    for (const TTestQuestion& q : test.Questions)
        pictures.append(FromCp1251(BareFileName(q.Picture)));
    // The slash of "course/red.png" becomes an underscore in the stored name. Questions 3 to 6
    // stay without a picture but are imported all the same.
    EXPECT_EQ(pictures, (QStringList{QStringLiteral("course_red.png"), QStringLiteral("first.png"), {}, {}, {}, {}}));
    EXPECT_EQ(ReadFileBytes(m_pictures + QStringLiteral("/course_red.png")), kRedPng);
    // There is no line for question 1, whose picture was taken, nor for question 6, which had none
    // to lose.
    EXPECT_EQ(lines(),
              QStringLiteral("вопрос 2 «both»: второй рисунок second.png не перенесён: у вопроса один рисунок\n"
                             "вопрос 3 «link»: рисунок http:__example.org_away.png не перенесён: файл "
                             "содержит только его имя, без данных <image_base64>\n"
                             "вопрос 4 «unnamed»: рисунок из <image_base64> не перенесён: в <image> нет "
                             "имени его файла\n"
                             "вопрос 5 «broken»: рисунок bad.gif повреждён (не base64) и не перенесён"));
}

// A decoded reference is text and not markup: &lt;c&gt; ends as <c> and is not dropped as a tag,
// while the content of <script> disappears.
TEST(HtmlText, ReferencesAreDecodedAsHtml5ReadsThem)
{
    // Numbers from 128 to 159 are read by the Windows-1252 table, as HTML5 does: 150 is a dash and
    // 0x80 the euro sign. 0, surrogates and numbers past the last code point give U+FFFD. In
    // &notit; the longest old name that fits is "not", which leaves "it;" behind the sign.
    const struct
    {
        const char* html;
        const char* text;
    } cases[] = {
        {"&reg; &trade; &permil; &dagger; &para; &lsaquo;&rsaquo;", "® ™ ‰ † ¶ ‹›"},
        {"&alpha;&Omega; &NotEqualTilde; &CounterClockwiseContourIntegral;", "αΩ ≂̸ ∳"},
        {"&Afr; &#x1D504; &#128512;", "𝔄 𝔄 😀"},
        // Old references also go without the ';', the longest that fits; others stay as they are.
        {"&copy 2024, &copyright, AT&T, &ampx, &notit;", "© 2024, ©right, AT&T, &x, ¬it;"},
        {"&nosuchname; &reg", "&nosuchname; ®"},
        {"&#169 &#xA9; &#150; &#x80; &#0; &#xD800; &#99999999;", "© © – € \uFFFD \uFFFD \uFFFD"},
        {"&# &#x; &", "&# &#x; &"},
        {"<p>a&nbsp;b</p><script>x &amp; y</script>&lt;c&gt;", "a b <c>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlToPlainText(QString::fromUtf8(c.html)), QString::fromUtf8(c.text)) << c.html;

    // Every name of the table is found, which also shows the table sorted for the search.
    qsizetype names = 0;
    for (const THtmlEntity& e : HtmlEntities()) {
        ++names;
        const QString html = QLatin1Char('&') + QLatin1String(e.Name) + QLatin1Char(';');
        // Some names stand for blanks, which the plain text collapses or trims, so the expected
        // text is simplified in the same way. fromUtf16 gets no length and reads up to the closing
        // zero.
        EXPECT_EQ(HtmlToPlainText(html), QString::fromUtf16(e.Text).simplified()) << e.Name;
    }
    // Keeps the loop from passing on a table that is empty or cut short.
    EXPECT_GT(names, 2000);
}

// References arrive encoded twice: reading the XML turns &amp;reg; into &reg;, and the HTML step
// turns that into ®. ®, ‰ and † exist in 1251 and stay; α and → do not and become '?' with a note
// each. The answers have no format attribute and are decoded as HTML all the same.
TEST_F(QuestionFormatsTest, NamedReferencesKeepWhat1251HoldsAndReportTheRest)
{
    const QByteArray xml = "<?xml version=\"1.0\"?><quiz><question type=\"multichoice\"><name><text>Знаки</text>"
                           "</name><questiontext format=\"html\"><text>Марка&amp;reg; и &lt;b&gt;&amp;alpha;"
                           "&lt;/b&gt;</text></questiontext><single>true</single><answer fraction=\"100\">"
                           "<text>5&amp;permil; &amp;dagger;</text></answer><answer fraction=\"0\">"
                           "<text>&amp;rarr;</text></answer></question></quiz>";
    const TTest test = import(write(QStringLiteral("refs.xml"), xml));
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    ExpectQuestions(test, {Q(qkSingleChoice, "Марка® и ?", {{"5‰ †", 10}, {"?", 0}})});
    EXPECT_EQ(lines(), QStringLiteral("вопрос 1 «Знаки»: текст вопроса: символ U+03B1 «α» не записывается в "
                                      "кодировке 1251 и заменён на «?»\n"
                                      "вопрос 1 «Знаки»: вариант 2: символ U+2192 «→» не записывается в кодировке "
                                      "1251 и заменён на «?»"));
}

// In a question's text a character outside 1251 may become '?', but in a key that would change
// what has to be typed, so the whole question is skipped. The same goes for ¤, which would split
// the key, even though =знак beside it is usable. The third question has only answers of -50 and 0
// %, none of them right.
TEST_F(QuestionFormatsTest, KeysThatCannotBeTypedSkipTheQuestion)
{
    const QString gift = write(QStringLiteral("keys.gift"),
                               QStringLiteral("::Знак::Какой знак? {=¤ =знак}\n\n::Смайл::Улыбнитесь {=😀}\n\n"
                                              "::Пустой::Что? {=%-50%нет =%0%ноль}\n")
                                   .toUtf8());
    const TTest test = import(gift);
    ASSERT_TRUE(m_ok);
    EXPECT_TRUE(test.Questions.isEmpty());
    EXPECT_EQ(lines(), QStringLiteral("вопрос 1 «Знак» пропущен: ответ «¤» содержит символ «¤», разделитель синонимов\n"
                                      "вопрос 2 «Смайл» пропущен: ответ «😀» содержит символ U+1F600, которого нет в "
                                      "кодировке 1251\n"
                                      "вопрос 3 «Пустой» пропущен: нет верного ответа"));
}

namespace {

// Endless data after a head: what a file claiming a huge element looks like, without the file.
class EndlessDevice : public QIODevice
{
public:
    // The device opens itself, so a test can hand it to the reader at once.
    EndlessDevice(QByteArray head, char fill) : m_head(std::move(head)), m_fill(fill) { open(ReadOnly); }
    // Sequential, like a pipe: no total size is known beforehand, so a limit has to work on the
    // bytes as they arrive.
    bool isSequential() const override { return true; }
    // Counts the bytes handed to QIODevice, including what it may have buffered ahead, so the
    // number can run past what the reader has parsed.
    qint64 served() const { return m_served; }

protected:
    // Fills each request completely, with what is left of the head and then the fill character. It
    // returns max and reports no end of data.
    qint64 readData(char* data, qint64 max) override
    {
        // m_served is also the position in the head until the head is used up. With a head of 10
        // bytes and a request for 16, the loop copies 10, the fill adds 6 and m_served ends at 16,
        // so later calls skip the loop.
        qint64 n = 0;
        for (; n < max && m_served < m_head.size(); ++n)
            data[n] = m_head.at(m_served++);
        std::memset(data + n, m_fill, size_t(max - n));
        m_served += max - n;
        return max;
    }
    // QIODevice declares this pure virtual, so it must exist; the device is open for reading only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
    char m_fill;
    qint64 m_served = 0;
};

} // namespace

// Without a limit this test would not end, as the device does not run out. One head leaves a file
// element open and the other a comment, since either can grow without a closing mark.
TEST_F(QuestionFormatsTest, AClaimedGigabyteIsRefusedAfterTheElementLimit)
{
    for (const char* head :
         {"<quiz><question type=\"multichoice\"><questiontext><file encoding=\"base64\">", "<quiz><!-- "}) {
        // 'A' is a base64 character, so the content is refused for its length and not for its
        // form.
        EndlessDevice device(head, 'A');
        QString error;
        int questions = 0;
        EXPECT_FALSE(ReadMoodleXml(
            device, [&](TForeignQuestion&&) { ++questions; }, error))
            << head;
        EXPECT_TRUE(error.contains(QStringLiteral("длиннее 32 МБ"))) << error.toStdString();
        // The extra megabyte allows for data read ahead in blocks. The reading has to stop near
        // the limit, not just fail at some later point.
        EXPECT_LT(device.served(), MoodleXmlMaxElementBytes + 1024 * 1024) << head;
        EXPECT_EQ(questions, 0);
    }
}

// Each file must fail with an error that names the cause and leave neither questions nor pictures
// behind.
TEST_F(QuestionFormatsTest, HostileFilesGiveAClearErrorOrAReport)
{
    const QByteArray quiz = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
    const QByteArray question = "<question type=\"multichoice\"><name><text>q</text></name>"
                                "<questiontext format=\"html\"><text>t</text>";
    const QByteArray answers = "</questiontext><single>true</single><answer fraction=\"100\"><text>a</text></answer>"
                               "<answer fraction=\"0\"><text>b</text></answer></question>\n";
    // Each entity repeats the one before it ten times: &a; is 10 characters and &e; 100,000, so
    // the four in the name would expand to 400,000. The file is refused for having a DTD.
    const QByteArray laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
        "<quiz><question type=\"essay\"><name><text>&e;&e;&e;&e;</text></name></question></quiz>";
    // The entity points to a local file, whose content must not end up in a question's name. The
    // DTD is the ground for refusal here too.
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE quiz [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                "<quiz><question type=\"shortanswer\"><name><text>&x;</text></name></question></quiz>";

    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* error; // empty: the file is read, and the report holds it
    } cases[] = {
        {"bomb.xml", laughs, "DTD"},
        {"external.xml", external, "DTD"},
        {"broken-utf8.xml", quiz + "<question type=\"essay\"><name><text>\xFF\xFE</text></name></question></quiz>",
         "ошибка XML"},
        {"cut.xml", quiz + question, "обрывается"},
        {"other-root.xml", "<?xml version=\"1.0\"?><html><body/></html>", "корневой элемент <html>"},
        {"not-xml.xml", "<quiz><question></quiz>", "ошибка XML"},
        {"empty.gift", "", "формат не распознан"},
        {"deep.xml", quiz + QByteArray("<a>").repeated(200000), "вложены глубже 64 уровней"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TTest test = import(write(QString::fromLatin1(c.name), c.bytes));
        EXPECT_FALSE(m_ok);
        EXPECT_TRUE(m_report.Error.contains(QString::fromUtf8(c.error))) << m_report.Error.toStdString();
        EXPECT_TRUE(test.Questions.isEmpty());
    }
    // Checked once at the end, since the cases share one picture folder.
    EXPECT_TRUE(QDir(m_pictures).isEmpty());
}

TEST_F(QuestionFormatsTest, OversizedOrBrokenPicturesAreLeftOutAndReported)
{
    const QByteArray quiz = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
    const QByteArray open = "<question type=\"multichoice\"><name><text>q</text></name>"
                            "<questiontext format=\"html\"><text>t</text><file name=\"p.png\" encoding=\"base64\">";
    const QByteArray close = "</file></questiontext><single>true</single><answer fraction=\"100\"><text>a</text>"
                             "</answer><answer fraction=\"0\"><text>b</text></answer></question>\n";
    // One group of four characters above the limit and made of base64 characters, so it is the
    // size that gets it refused.
    const QByteArray big = QByteArray(MoodleXmlMaxPictureBase64 + 4, 'A');
    const QString path =
        write(QStringLiteral("pictures.xml"), quiz + open + big + close + open + "!!not base64!!" + close + "</quiz>");
    const TTest test = import(path);
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    ASSERT_EQ(test.Questions.size(), 2);
    // A picture that cannot be taken costs the question its picture only; the text and the answers
    // are still imported.
    EXPECT_TRUE(test.Questions.at(0).Picture.isEmpty());
    EXPECT_TRUE(test.Questions.at(1).Picture.isEmpty());
    EXPECT_EQ(lines(), QStringLiteral("вопрос 1 «q»: рисунок p.png больше 12 МБ не перенесён\n"
                                      "вопрос 2 «q»: рисунок p.png повреждён (не base64) и не перенесён"));
    EXPECT_TRUE(QDir(m_pictures).isEmpty());
}

TEST_F(QuestionFormatsTest, AHundredMegabyteFileIsRefusedOrStreamed)
{
    // A text bank that large is refused before it is read.
    const QString gift = pathInProgramFolder(QStringLiteral("huge.gift"));
    {
        // resize gives the file its 100 MiB without writing content, which is enough when the size
        // alone decides. The inner block closes the file before the import opens it.
        QFile f(gift);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(100LL * 1024 * 1024));
    }
    import(gift);
    EXPECT_FALSE(m_ok);
    EXPECT_TRUE(m_report.Error.contains(QStringLiteral("больше 32 МБ"))) << m_report.Error.toStdString();

    // Moodle XML is streamed: 100 MB of small questions are read one by one.
    const QString xml = pathInProgramFolder(QStringLiteral("huge.xml"));
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<quiz>\n");
    // One question takes 1,221 bytes, so 100 MiB hold about 85,900 of them. The padding matters:
    // beyond some 1,370 characters the count would fall to 65,535 or less and the cap on questions
    // would go untested.
    const QByteArray one = "<question type=\"multichoice\"><name><text>q</text></name><questiontext><text>" +
                           QByteArray(1000, 'x') +
                           "</text></questiontext><single>true</single><answer fraction=\"100\"><text>a</text>"
                           "</answer><answer fraction=\"0\"><text>b</text></answer></question>\n";
    int count = 0;
    while (f.size() < 100LL * 1024 * 1024) {
        f.write(one);
        ++count;
    }
    f.write("</quiz>\n");
    f.close();
    const TTest test = import(xml);
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    // A test takes at most 65,535 questions. Reading goes on past that point, so Read still counts
    // every question of the file.
    EXPECT_EQ(test.Questions.size(), 65535);
    EXPECT_EQ(m_report.Read, count);
    // The list of notes is capped as well, and MoreNotes counts those that did not fit, so only
    // the sum equals the number of questions left out.
    EXPECT_EQ(m_report.Skipped.size() + m_report.MoreNotes, count - 65535);
}

TEST_F(QuestionFormatsTest, MissingFileAndUnusablePictureFolderAreErrors)
{
    import(pathInProgramFolder(QStringLiteral("nothing.gift")));
    EXPECT_FALSE(m_ok);
    EXPECT_TRUE(m_report.Error.contains(QStringLiteral("не найден")));
    TTest test;
    // Called directly because import passes m_pictures. The file itself is one that imports well
    // in other tests, so the missing folder alone is the cause; it is refused although GIFT brings
    // no pictures.
    EXPECT_FALSE(ImportQuestions(TestDataPath(QStringLiteral("formats/kinds.gift")), TQuestionFormat::Auto,
                                 pathInProgramFolder(QStringLiteral("no-such-folder")), test, m_report));
    EXPECT_TRUE(m_report.Error.contains(QStringLiteral("папка для рисунков"))) << m_report.Error.toStdString();
}

namespace {

struct DetailCase
{
    const char* name; // the extension tells nothing: the format is told from the content
    QByteArray bytes;
    QList<TTestQuestion> questions;
    // The report's lines joined by line breaks and compared in full, so an empty string means that
    // nothing may be reported.
    const char* report;
};

// The parameter is an index into DetailAt's table and not the case itself.
class FormatDetailTest : public QuestionFormatsTest, public ::testing::WithParamInterface<int>
{};

const QByteArray kXmlHead = "<?xml version=\"1.0\"?><quiz>";

// The table is built on the first call, while a test runs, so globals such as kXmlHead are
// constructed by then. The index is not checked and must stay inside the table.
const DetailCase& DetailAt(int index)
{
    // Some rules to know here: an answer without a format marker follows the question's, so
    // <i>html</i> under [html] loses its tags. An arrow in a block that also has ~ answers is
    // plain text, not a matching pair. A block with text after it leaves _____ in its place. A
    // line after ANSWER belongs to no question until a new one starts.
    static const DetailCase cases[] = {
        {"aiken options without a blank",
         "Сколько будет 2+2?\nA)Три\nB.Четыре\nANSWER: B\n",
         {Q(qkSingleChoice, "Сколько будет 2+2?", {{"Три", 0}, {"Четыре", 10}})},
         ""},
        {"aiken lines outside questions",
         "A. Потерянный вариант\nANSWER: A\nВопрос после?\nA. Да\nB. Нет\nANSWER: B\nC. Лишний\n",
         {Q(qkSingleChoice, "Вопрос после?", {{"Да", 0}, {"Нет", 10}})},
         "строка 1 «A. Потерянный вариант» пропущена: вопрос не начат\n"
         "строка 2 «ANSWER: A» пропущена: вопрос не начат\n"
         "строка 7 «C. Лишний» пропущена: вопрос не начат"},
        {"aiken one option and empty options",
         "Один вариант?\nA. Да\nANSWER: A\n\nПустой вариант?\nA.\nB. Нет\nC. Да\nANSWER: C\n",
         {Q(qkSingleChoice, "Пустой вариант?", {{"Нет", 0}, {"Да", 10}})},
         "вопрос 1 «Один вариант?» пропущен: вариант ответа один, а вопрос с выбором требует не меньше двух\n"
         "вопрос 2 «Пустой вариант?»: пустые варианты ответа не перенесены: 1"},
        {"aiken lines ended by a lone CR",
         "Первый?\rA. Да\rB. Нет\rANSWER: A\r\rВторой?\rA) Да\rB) Нет\rANSWER: B\r",
         {Q(qkSingleChoice, "Первый?", {{"Да", 10}, {"Нет", 0}}),
          Q(qkSingleChoice, "Второй?", {{"Да", 0}, {"Нет", 10}})},
         ""},
        {"gift lines ended by a lone CR",
         "// заметка\r::Один::Первый? {=да ~нет}\r\r::Два::Второй? {=да ~нет}\r",
         {Q(qkSingleChoice, "Первый?", {{"да", 10}, {"нет", 0}}),
          Q(qkSingleChoice, "Второй?", {{"да", 10}, {"нет", 0}})},
         ""},
        {"gift format markers of the answers",
         "::Метки::[html]<p>Какой <b>ответ</b>?</p>{=[plain]<b>как есть</b> ~[markdown]**жирный** ~<i>html</i> "
         "~%50%[html]<u>половина</u>}\n",
         {Q(qkSingleChoice, "Какой ответ?",
            {{"<b>как есть</b>", 10}, {"**жирный**", 0}, {"html", 0}, {"половина", 5}})},
         ""},
        {"gift arrow inside a choice block",
         "::Стрелка::Что значит a->b? {=переход ~a->b =x->y}\n",
         {Q(qkSingleChoice, "Что значит a->b?", {{"переход", 10}, {"a->b", 0}, {"x->y", 10}})},
         ""},
        {"gift gap before punctuation",
         "Москва — столица {=России ~Франции}.\n\nПустое место {=здесь ~там} , и запятая.\n",
         {Q(qkSingleChoice, "Москва — столица _____.", {{"России", 10}, {"Франции", 0}}),
          Q(qkSingleChoice, "Пустое место _____ , и запятая.", {{"здесь", 10}, {"там", 0}})},
         ""},
        {"gift choice of one answer",
         "::Один::Единственный? {~%100%да}\n\n::Пустой::С пустым? {=да ~ ~нет}\n",
         {Q(qkSingleChoice, "С пустым?", {{"да", 10}, {"нет", 0}})},
         "вопрос 1 «Один» пропущен: вариант ответа один, а вопрос с выбором требует не меньше двух\n"
         "вопрос 2 «Пустой»: пустые варианты ответа не перенесены: 1"},
        {"moodle xml true/false of one answer and an empty choice",
         kXmlHead + "<question type=\"truefalse\"><name><text>Верно</text></name><questiontext><text>Так?</text>"
                    "</questiontext><answer fraction=\"100\"><text>true</text></answer></question>"
                    "<question type=\"multichoice\"><name><text>Выбор</text></name><questiontext><text>Что?</text>"
                    "</questiontext><single>true</single><answer fraction=\"100\"><text>a</text></answer>"
                    "<answer fraction=\"0\"><text> </text></answer><answer fraction=\"0\"><text>b</text></answer>"
                    "</question></quiz>",
         {Q(qkSingleChoice, "Что?", {{"a", 10}, {"b", 0}})},
         "вопрос 1 «Верно» пропущен: вариант ответа один, а вопрос с выбором требует не меньше двух\n"
         "вопрос 2 «Выбор»: пустые варианты ответа не перенесены: 1"},
    };
    return cases[index];
}

} // namespace

// Moodle's reading of the details: what Moodle keeps comes in, what Moodle refuses is left out and told.
TEST_P(FormatDetailTest, ReadAsMoodleReadsThem)
{
    const DetailCase& c = DetailAt(GetParam());
    SCOPED_TRACE(c.name);
    // The name bank.txt gives no hint of the format, so each case also passes through the
    // detection.
    const TTest test = import(write(QStringLiteral("bank.txt"), c.bytes));
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    ExpectQuestions(test, c.questions);
    EXPECT_EQ(lines(), QString::fromUtf8(c.report));
}

// The end of the range is not included: 0 to 9 for the ten cases. A case added to the table runs
// only when this number grows with it.
INSTANTIATE_TEST_SUITE_P(Cases, FormatDetailTest, ::testing::Range(0, 10));

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// Large enough for every limit (answers, options, questions) to be passed many times over.
constexpr qint64 kLargeBank = 4 * kMiB;

// A text bank of the head, the unit repeated up to the size, and the tail.
QByteArray LargeBank(const QByteArray& head, const QByteArray& unit, const QByteArray& tail)
{
    // The division rounds down, so the bank ends at kLargeBank or less than one unit short of it.
    // Head and tail together must be smaller than that size.
    return head + unit.repeated((kLargeBank - head.size() - tail.size()) / unit.size()) + tail;
}

struct LargeBankCase
{
    const char* name;
    QByteArray bytes;
};

const LargeBankCase& LargeBankAt(int index)
{
    // Each ends with a question that is read, so the reading is seen to go on past the limits.
    const QByteArray gift = "\n\nГде? {=Здесь ~Там}\n";
    const QByteArray aiken = "Где?\nA. Здесь\nB. Там\nANSWER: A\n";
    // All five banks are built on the first call and kept, about 20 MiB in total. Short units give
    // the most items for the size: "~a" takes 2 bytes, so the first bank holds some 2 million
    // answers in a single question.
    static const LargeBankCase cases[] = {
        {"one question of the shortest answers", LargeBank("Q{", "~a", "=b}" + gift)},
        {"answer blocks on lines of their own", LargeBank("", "Q{}\n", gift)},
        {"answer blocks apart", LargeBank("", "Q{}\n\n", gift)},
        {"aiken question of the shortest options", LargeBank("Q?\n", "A. x\n", "ANSWER: A\n" + aiken)},
        {"aiken options outside questions", LargeBank("", "A. x\n", aiken)},
    };
    return cases[index];
}

class LargeTextBankTest : public QuestionFormatsTest, public ::testing::WithParamInterface<int>
{};

} // namespace

// Whatever the file holds, reading it takes a small multiple of its size: the limits stop the reading.
TEST_P(LargeTextBankTest, MemoryStaysASmallMultipleOfTheFile)
{
    // Checked first, so a build that does not count allocations skips before the banks are
    // constructed.
    if (!AllocationPeak::Available())
        GTEST_SKIP() << "allocations are counted in the sanitizer build only";
    const LargeBankCase& c = LargeBankAt(GetParam());
    SCOPED_TRACE(c.name);
    const QString path = write(QStringLiteral("large.txt"), c.bytes);
    // Comes after the bank is built and written, so that this work does not count towards the peak
    // of the import.
    AllocationPeak::Reset();
    import(path);
    // Read at once, before the checks below allocate anything. For a bank of 4 MiB the bound is 4
    // × 4 + 1 = 17 MiB.
    const qint64 peak = AllocationPeak::Peak();
    ASSERT_TRUE(m_ok) << m_report.Error.toStdString();
    // The repeated part yields no question at all; the one written is the question closing the
    // bank.
    EXPECT_EQ(m_report.Written, 1);
    // The text in UTF-16 (twice the bytes of ASCII) and one working copy of it.
    EXPECT_LT(peak, 4 * c.bytes.size() + kMiB) << peak / kMiB << " MiB";
}

// Indexes 0 to 4, one for each bank in LargeBankAt; a new bank needs a wider range.
INSTANTIATE_TEST_SUITE_P(Cases, LargeTextBankTest, ::testing::Range(0, 5));
