#include "TestJson.h"

#include "Cp1251.h"
#include "QuestionCheck.h"
#include "TextUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// The question file counts questions and answers, and measures each of its texts, in 16 bits; the archive
// comment (caption, separator, description) is limited to 16 bits as well.
constexpr qint64 kMaxCount = 65535;
constexpr qsizetype kMaxTextBytes = 65535;

const QString kCaption = QStringLiteral("caption");
const QString kDescription = QStringLiteral("description");
const QString kQuestions = QStringLiteral("questions");
const QString kQuestion = QStringLiteral("question");
const QString kPicture = QStringLiteral("picture");
const QString kKind = QStringLiteral("kind");
const QString kPriority = QStringLiteral("priority");
const QString kTimeLimit = QStringLiteral("timeLimit");
const QString kAnswers = QStringLiteral("answers");
const QString kText = QStringLiteral("text");
const QString kSynonyms = QStringLiteral("synonyms");
const QString kValue = QStringLiteral("value");

// ---- writing ----

// Qt's own escaping of one string, quotes included, taken from a one-element array.
QByteArray jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The escaped UTF-8 form of every 1251 byte, each taken from Qt's own escaping once: a text is the run of its
// bytes' forms, as each byte is one character. The longest form, \u001F, is six bytes; eight are copied at a time.
struct TJsonByte
{
    char Bytes[8];
    qsizetype Size;
};

const std::array<TJsonByte, 256>& escapedBytes()
{
    static const std::array<TJsonByte, 256> table = [] {
        std::array<TJsonByte, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const QByteArray quoted = jsonString(FromCp1251(AnsiString(1, char(b))));
            const QByteArray form = quoted.mid(1, quoted.size() - 2);
            TJsonByte& entry = t[size_t(b)];
            entry.Size = std::min<qsizetype>(form.size(), sizeof entry.Bytes);
            std::memcpy(entry.Bytes, form.constData(), size_t(entry.Size));
        }
        return t;
    }();
    return table;
}

// Written through a pointer into room made once: the whole test passes here byte by byte.
void appendJson(QByteArray& out, const AnsiString& text)
{
    const std::array<TJsonByte, 256>& escaped = escapedBytes();
    const qsizetype start = out.size();
    // Room for the widest form of every byte and for the eight copied at the last one.
    out.resize(start + 2 + qsizetype(sizeof(TJsonByte::Bytes)) * (text.size() + 1));
    char* d = out.data() + start;
    *d++ = '"';
    for (const char c : text) {
        const TJsonByte& e = escaped[quint8(c)];
        std::memcpy(d, e.Bytes, sizeof e.Bytes);
        d += e.Size;
    }
    *d++ = '"';
    out.resize(d - out.constData());
}

void appendNumber(QByteArray& out, qint64 n)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end - digits);
}

void writeAnswer(QByteArray& out, const TAnswer& answer, bool keyed)
{
    out += "                {";
    if (keyed) {
        out += "\"synonyms\": [";
        const QList<AnsiString> synonyms = SplitSynonyms(answer.Text);
        for (qsizetype i = 0; i < synonyms.size(); ++i) {
            if (i > 0)
                out += ", ";
            appendJson(out, synonyms.at(i));
        }
        out += "]";
    } else {
        out += "\"text\": ";
        appendJson(out, answer.Text);
    }
    out += ", \"value\": ";
    appendNumber(out, answer.Value);
    out += "}";
}

void writeQuestion(QByteArray& out, const TTestQuestion& q)
{
    const AnsiString picture = q.Picture.isEmpty() ? AnsiString() : BareFileName(q.Picture);
    out += "        {\n";
    out += "            \"question\": ";
    appendJson(out, q.Question);
    out += ",\n            \"picture\": ";
    appendJson(out, picture);
    out += ",\n            \"kind\": ";
    appendNumber(out, q.Kind);
    out += ",\n            \"priority\": ";
    appendNumber(out, q.Priority);
    out += ",\n            \"timeLimit\": ";
    appendNumber(out, q.TimeLimit);
    out += ",\n";
    if (q.Answers.isEmpty()) {
        out += "            \"answers\": []\n";
    } else {
        out += "            \"answers\": [\n";
        for (qsizetype i = 0; i < q.Answers.size(); ++i) {
            writeAnswer(out, q.Answers.at(i), q.Kind == qkKeyed);
            out += i + 1 < q.Answers.size() ? ",\n" : "\n";
        }
        out += "            ]\n";
    }
    out += "        }";
}

// ---- reading ----

QString field(const QString& parent, const QString& key)
{
    return parent.isEmpty() ? key : parent + u'.' + key;
}

QString indexed(const QString& parent, qsizetype index)
{
    return parent + u'[' + QString::number(index) + u']';
}

QString codePoint(char32_t c)
{
    return QStringLiteral("U+") + QString::number(quint32(c), 16).toUpper().rightJustified(4, u'0');
}

// Why a picture's name cannot stand in test.json, or nothing.
QString pictureProblem(const AnsiString& picture)
{
    if (picture.isEmpty())
        return {};
    const QString name = FromCp1251(picture);
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':') || name == QStringLiteral(".") ||
        name == QStringLiteral(".."))
        return QStringLiteral("ожидается имя файла рядом с test.json, без папок");
    if (name.compare(QStringLiteral("test.json"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("рисунок не может называться test.json");
    return {};
}

// Unicode's control characters (category Cc), a set the standard keeps as it is: C0, DEL and C1.
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// A place in the document, spelled out only when a problem names it.
class Where
{
public:
    Where() = default; // the document itself
    Where(const Where& parent, const QString& key) : m_parent(&parent), m_key(&key) {}
    Where(const Where& parent, qsizetype index) : m_parent(&parent), m_index(index) {}

    QString text() const
    {
        if (!m_parent)
            return QString();
        const QString parent = m_parent->text();
        return m_key ? field(parent, *m_key) : indexed(parent, m_index);
    }

private:
    const Where* m_parent = nullptr;
    const QString* m_key = nullptr;
    qsizetype m_index = 0;
};

// Where the text becomes 1251 bytes; what the editor could not have typed is refused.
class Reader
{
public:
    explicit Reader(QStringList& problems) : m_problems(problems) {}

    void problem(const Where& where, const QString& what)
    {
        const QString at = where.text();
        m_problems.append(at.isEmpty() ? what : at + QStringLiteral(": ") + what);
    }

    // The object with exactly these keys; a missing or unknown key is a problem.
    bool object(const QJsonValue& value, const Where& where, std::initializer_list<QString> keys, QJsonObject& out)
    {
        if (!value.isObject()) {
            problem(where, QStringLiteral("ожидается объект {…}"));
            return false;
        }
        out = value.toObject();
        qsizetype present = 0;
        for (const QString& key : keys) {
            if (out.contains(key)) {
                ++present;
            } else {
                problem(Where(where, key), QStringLiteral("поле отсутствует"));
            }
        }
        // Keys are unique in an object: with as many members as known keys present, none is unknown.
        if (out.size() > present) {
            for (auto it = out.constBegin(); it != out.constEnd(); ++it) {
                const QString key = it.key();
                if (std::find(keys.begin(), keys.end(), key) == keys.end())
                    problem(Where(where, key), QStringLiteral("неизвестное поле"));
            }
        }
        return present == qsizetype(keys.size());
    }

    bool array(const QJsonValue& value, const Where& where, QJsonArray& out)
    {
        if (!value.isArray()) {
            problem(where, QStringLiteral("ожидается массив […]"));
            return false;
        }
        out = value.toArray();
        if (out.size() > kMaxCount) {
            problem(where, QStringLiteral("больше %1 элементов").arg(kMaxCount));
            return false;
        }
        return true;
    }

    bool text(const QJsonValue& value, const Where& where, AnsiString& out)
    {
        if (!value.isString()) {
            problem(where, QStringLiteral("ожидается строка"));
            return false;
        }
        const QString s = value.toString();
        if (!FitsCp1251(s)) {
            // Named by its code point: a character outside the Basic Plane is two halves in the string.
            for (const char32_t c : s.toUcs4()) {
                const QString one = QString::fromUcs4(&c, 1);
                if (!FitsCp1251(one)) {
                    problem(where,
                            QStringLiteral("символ %1 «%2» не входит в кодовую страницу 1251").arg(codePoint(c), one));
                    return false;
                }
            }
        }
        for (const QChar c : s)
            if (isControl(c)) {
                problem(where,
                        QStringLiteral("управляющий символ %1 (поля теста однострочные)").arg(codePoint(c.unicode())));
                return false;
            }
        out = ToCp1251(s);
        if (out.size() > kMaxTextBytes) {
            problem(where, QStringLiteral("текст длиннее %1 знаков").arg(kMaxTextBytes));
            return false;
        }
        return true;
    }

    bool integer(const QJsonValue& value, const Where& where, qint64 low, qint64 high, qint64& out)
    {
        const double d = value.toDouble();
        if (!value.isDouble() || std::floor(d) != d) {
            problem(where, QStringLiteral("ожидается целое число"));
            return false;
        }
        if (d < double(low) || d > double(high)) {
            problem(where, QStringLiteral("значение %1 вне диапазона от %2 до %3")
                               .arg(QString::number(d, 'g', 17), QString::number(low), QString::number(high)));
            return false;
        }
        out = qint64(d);
        return true;
    }

    void readTest(const QJsonValue& root, TTest& test)
    {
        QJsonObject o;
        const Where top;
        if (!object(root, top, {kCaption, kDescription, kQuestions}, o))
            return;
        if (text(o.value(kCaption), Where(top, kCaption), test.Caption) && test.Caption.contains(SynonymSeparator))
            problem(Where(top, kCaption),
                    QStringLiteral("знак «¤» отделяет заголовок от описания в контейнере и в заголовке "
                                   "недопустим"));
        if (text(o.value(kDescription), Where(top, kDescription), test.Description) &&
            test.Caption.size() + 1 + test.Description.size() > kMaxTextBytes)
            problem(Where(top, kDescription),
                    QStringLiteral("заголовок и описание вместе длиннее %1 знаков").arg(kMaxTextBytes - 1));
        QJsonArray questions;
        const Where questionsAt(top, kQuestions);
        if (!array(o.value(kQuestions), questionsAt, questions))
            return;
        test.Questions.resize(questions.size());
        for (qsizetype i = 0; i < questions.size(); ++i)
            readQuestion(questions.at(i), Where(questionsAt, i), test.Questions[i]);
    }

private:
    void readQuestion(const QJsonValue& value, const Where& where, TTestQuestion& q)
    {
        QJsonObject o;
        if (!object(value, where, {kQuestion, kPicture, kKind, kPriority, kTimeLimit, kAnswers}, o))
            return;
        text(o.value(kQuestion), Where(where, kQuestion), q.Question);
        readPicture(o.value(kPicture), Where(where, kPicture), q.Picture);
        qint64 n = 0;
        const bool kindKnown = integer(o.value(kKind), Where(where, kKind), qkSingleChoice, qkKeyed, n);
        q.Kind = quint8(n);
        if (integer(o.value(kPriority), Where(where, kPriority), 1, 10, n))
            q.Priority = qint16(n);
        if (integer(o.value(kTimeLimit), Where(where, kTimeLimit), -1, 600, n)) {
            q.TimeLimit = qint32(n);
            if (n >= 0 && n < 5)
                problem(Where(where, kTimeLimit),
                        QStringLiteral("значение %1: ожидается -1 (без ограничения) или от 5 до 600").arg(n));
        }
        QJsonArray answers;
        const Where answersAt(where, kAnswers);
        if (!array(o.value(kAnswers), answersAt, answers))
            return;
        q.Answers.resize(answers.size());
        for (qsizetype i = 0; i < answers.size(); ++i) {
            if (kindKnown)
                readAnswer(answers.at(i), Where(answersAt, i), q.Kind == qkKeyed, q.Answers[i]);
        }
    }

    void readPicture(const QJsonValue& value, const Where& where, AnsiString& picture)
    {
        if (!text(value, where, picture))
            return;
        const QString what = pictureProblem(picture);
        if (!what.isEmpty())
            problem(where, what);
    }

    void readAnswer(const QJsonValue& value, const Where& where, bool keyed, TAnswer& answer)
    {
        // The wrong form for the kind gets a hint instead of a bare "unknown field".
        const QJsonObject raw = value.toObject();
        if (keyed && raw.contains(kText) && !raw.contains(kSynonyms)) {
            problem(where,
                    QStringLiteral("у вопроса с «ключами» (kind 2) ответ задаётся массивом «synonyms», а не «text»"));
            return;
        }
        if (!keyed && raw.contains(kSynonyms) && !raw.contains(kText)) {
            problem(where,
                    QStringLiteral("«synonyms» бывают только у вопроса с «ключами» (kind 2); здесь нужен «text»"));
            return;
        }
        QJsonObject o;
        if (!object(value, where, {keyed ? kSynonyms : kText, kValue}, o))
            return;
        qint64 n = 0;
        if (integer(o.value(kValue), Where(where, kValue), -10, 10, n))
            answer.Value = qint16(n);
        if (keyed)
            readSynonyms(o.value(kSynonyms), Where(where, kSynonyms), answer.Text);
        else
            text(o.value(kText), Where(where, kText), answer.Text);
    }

    void readSynonyms(const QJsonValue& value, const Where& where, AnsiString& joined)
    {
        QJsonArray synonyms;
        if (!array(value, where, synonyms))
            return;
        if (synonyms.isEmpty()) {
            problem(where, QStringLiteral("нужен хотя бы один синоним"));
            return;
        }
        QList<AnsiString> parts;
        for (qsizetype i = 0; i < synonyms.size(); ++i) {
            AnsiString part;
            if (!text(synonyms.at(i), Where(where, i), part))
                continue;
            if (part.contains(SynonymSeparator))
                problem(Where(where, i),
                        QStringLiteral("знак «¤» разделяет синонимы: запишите каждый синоним отдельным элементом"));
            parts.append(part);
        }
        joined = parts.join(SynonymSeparator);
        if (joined.size() > kMaxTextBytes)
            problem(where, QStringLiteral("синонимы вместе с разделителями длиннее %1 знаков").arg(kMaxTextBytes));
    }

    QStringList& m_problems;
};

// Line and column (from 1) of a byte offset, for the parser's complaint.
QString position(const QByteArray& json, int offset)
{
    const QByteArray before = json.left(offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const int line = int(before.count('\n')) + 1;
    const int column = int(QString::fromUtf8(before.mid(lineStart)).size()) + 1;
    return QStringLiteral("строка %1, позиция %2").arg(line).arg(column);
}

// Where a problem lies, as a field of test.json.
QString problemField(const TQuestionProblem& p)
{
    if (p.Question < 0)
        return kCaption;
    const QString at = indexed(kQuestions, p.Question);
    if (p.Answer < 0)
        return field(at, p.Kind == TQuestionProblemKind::EmptyQuestion ? kQuestion : kAnswers);
    const QString answerAt = indexed(field(at, kAnswers), p.Answer);
    return p.Synonym >= 0 ? indexed(field(answerAt, kSynonyms), p.Synonym) : field(answerAt, kText);
}

QString problemText(const TQuestionProblem& p)
{
    switch (p.Kind) {
    case TQuestionProblemKind::EmptyCaption:
        return QStringLiteral("заголовок теста пуст");
    case TQuestionProblemKind::EmptyQuestion:
        return QStringLiteral("текст вопроса пуст");
    case TQuestionProblemKind::NoAnswers:
        return QStringLiteral("нет ни одного варианта ответа");
    case TQuestionProblemKind::EmptyAnswer:
        return QStringLiteral("пустой вариант ответа");
    case TQuestionProblemKind::EmptySynonym:
        return QStringLiteral("пустой синоним");
    case TQuestionProblemKind::ContainedInAnswer:
        return QStringLiteral("целиком входит в вариант answers[%1]: выбор того засчитает и этот").arg(p.OtherAnswer);
    case TQuestionProblemKind::SingleVariant:
        return QStringLiteral("у вопроса с выбором одного варианта всего один вариант");
    case TQuestionProblemKind::NoPositiveValue:
        return QStringLiteral("ни у одного варианта нет положительного значения value");
    case TQuestionProblemKind::AllValuesEqual:
        return QStringLiteral("у всех вариантов одинаковое значение value: верный не выделен");
    }
    return {};
}

} // namespace

QByteArray TestToJson(const TTest& test)
{
    QByteArray out;
    out += "{\n";
    out += "    \"caption\": ";
    appendJson(out, test.Caption);
    out += ",\n    \"description\": ";
    appendJson(out, test.Description);
    out += ",\n";
    if (test.Questions.isEmpty()) {
        out += "    \"questions\": []\n";
    } else {
        out += "    \"questions\": [\n";
        for (qsizetype i = 0; i < test.Questions.size(); ++i) {
            writeQuestion(out, test.Questions.at(i));
            out += i + 1 < test.Questions.size() ? ",\n" : "\n";
        }
        out += "    ]\n";
    }
    out += "}\n";
    return out;
}

bool TestFromJson(const QByteArray& json, TTest& test, QStringList& problems)
{
    test = TTest();
    const qsizetype before = problems.size();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        problems.append(QStringLiteral("%1: %2").arg(position(json, error.offset), error.errorString()));
        return false;
    }
    Reader reader(problems);
    reader.readTest(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), test);
    return problems.size() == before;
}

QStringList TestWarnings(const TTest& test)
{
    QStringList warnings;
    for (const TQuestionProblem& p : CheckTest(test))
        warnings.append(problemField(p) + u": " + problemText(p));
    return warnings;
}
