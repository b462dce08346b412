#include "QuestionFile.h"

#include "AtomicFile.h"
#include "InstallSettings.h"
#include "TextUtils.h"
#include "VelmError.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

// A scrambled byte that would read as a line end (CR, LF) or as the end-of-file mark (0x1A) is written as
// the escape byte DLE followed by the byte XOR 0x40; DLE itself is escaped the same way. With the text
// shift of 5 only the control characters 0x0F, 0x12, 0x15 and 0x1F of a text are ever escaped, so files
// of ordinary texts are laid out byte for byte as the plain format says.
constexpr char kEscape = 0x10;
constexpr char kEscapeFlip = 0x40;
constexpr char kEndOfFileMark = 0x1A;

bool needsEscape(char c)
{
    return c == '\r' || c == '\n' || c == kEndOfFileMark || c == kEscape;
}

void appendScrambledLine(QByteArray& out, const AnsiString& text)
{
    for (const char c : text) {
        const char s = static_cast<char>(static_cast<quint8>(c) - Install::TextShift);
        if (needsEscape(s)) {
            out += kEscape;
            out += static_cast<char>(s ^ kEscapeFlip);
        } else {
            out += s;
        }
    }
    out += "\r\n";
}

void appendNumberLine(QByteArray& out, qint64 value)
{
    out += QByteArray::number(value);
    out += "\r\n";
}

// Reads the lines of a question file; once past the end (or a 0x1A mark) a text reads as empty and a
// number as 0.
class LineReader
{
public:
    LineReader(const char* data, qsizetype size) : m_pos(data), m_end(data + size)
    {
        for (const char* p = data; p < m_end; ++p) {
            if (*p == kEndOfFileMark) {
                m_end = p;
                break;
            }
        }
    }

    AnsiString readText()
    {
        const char* start = m_pos;
        while (m_pos < m_end && *m_pos != '\r' && *m_pos != '\n')
            ++m_pos;
        AnsiString text = unescapeAndUnscramble(start, m_pos);
        skipLineEnd();
        return text;
    }

    bool readNumber(qint32& value)
    {
        while (m_pos < m_end && isSpace(*m_pos))
            ++m_pos;
        if (m_pos == m_end) {
            value = 0;
            return true;
        }
        const char* start = m_pos;
        while (m_pos < m_end && !isSpace(*m_pos))
            ++m_pos;
        if (!parse(start, m_pos, value))
            return false;
        while (m_pos < m_end && *m_pos != '\r' && *m_pos != '\n')
            ++m_pos;
        skipLineEnd();
        return true;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool parse(const char* p, const char* end, qint32& value)
    {
        bool negative = false;
        if (*p == '-' || *p == '+') {
            negative = *p == '-';
            ++p;
        }
        if (p == end)
            return false;
        qint64 magnitude = 0;
        for (; p < end; ++p) {
            if (*p < '0' || *p > '9')
                return false;
            magnitude = magnitude * 10 + (*p - '0');
            if (magnitude > qint64(std::numeric_limits<qint32>::max()) + 1)
                return false;
        }
        const qint64 v = negative ? -magnitude : magnitude;
        if (v > std::numeric_limits<qint32>::max())
            return false;
        value = static_cast<qint32>(v);
        return true;
    }

    static AnsiString unescapeAndUnscramble(const char* begin, const char* end)
    {
        AnsiString text(end - begin, Qt::Uninitialized);
        char* out = text.data();
        for (const char* p = begin; p < end; ++p) {
            char c = *p;
            if (c == kEscape && p + 1 < end && needsEscape(static_cast<char>(p[1] ^ kEscapeFlip)))
                c = static_cast<char>(*++p ^ kEscapeFlip);
            *out++ = static_cast<char>(static_cast<quint8>(c) + Install::TextShift);
        }
        text.truncate(out - text.data());
        return text;
    }

    void skipLineEnd()
    {
        if (m_pos < m_end && *m_pos == '\r')
            ++m_pos;
        if (m_pos < m_end && *m_pos == '\n')
            ++m_pos;
    }

    const char* m_pos;
    const char* m_end;
};

// A stored picture name reduced to a bare name in the question file's folder; nothing that could name
// another folder survives.
AnsiString picturePath(const AnsiString& storedName, const AnsiString& folder)
{
    const AnsiString bare = BareFileName(storedName);
    if (bare.isEmpty() || bare == "." || bare == ".." || bare.contains('\0'))
        return {};
    return folder + bare;
}

bool parseQuestions(LineReader& reader, const AnsiString& folder, TTestQuestions& questions)
{
    qint32 number = 0;
    if (!reader.readNumber(number))
        return false;
    questions.resize(static_cast<quint16>(number));
    for (TTestQuestion& q : questions) {
        q.Question = reader.readText();
        q.Picture = picturePath(reader.readText(), folder);
        if (!reader.readNumber(number))
            return false;
        q.Priority = static_cast<qint16>(number);
        if (!reader.readNumber(q.TimeLimit))
            return false;
        if (!reader.readNumber(number))
            return false;
        q.Kind = static_cast<quint8>(number);
        if (!reader.readNumber(number))
            return false;
        q.Answers.resize(static_cast<quint16>(number));
        for (TAnswer& a : q.Answers) {
            a.Text = reader.readText();
            if (!reader.readNumber(number))
                return false;
            a.Value = static_cast<qint16>(number);
        }
    }
    return true;
}

void emptyTest(TTest& test)
{
    test.Caption.clear();
    test.Description.clear();
    test.Questions.clear();
}

} // namespace

AnsiString ScrambleText(const AnsiString& text)
{
    AnsiString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(static_cast<quint8>(text.at(i)) - Install::TextShift);
    return out;
}

AnsiString UnscrambleText(const AnsiString& text)
{
    AnsiString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(static_cast<quint8>(text.at(i)) + Install::TextShift);
    return out;
}

QByteArray QuestionFileBytes(const TTest& test)
{
    constexpr qsizetype kMaxCount = std::numeric_limits<quint16>::max();
    if (test.Questions.size() > kMaxCount)
        throw VelmError(QStringLiteral("В тесте %1 вопросов, а файл вопросов вмещает не больше %2.")
                            .arg(test.Questions.size())
                            .arg(kMaxCount));
    QByteArray out;
    appendNumberLine(out, test.Questions.size());
    for (const TTestQuestion& q : test.Questions) {
        if (q.Answers.size() > kMaxCount)
            throw VelmError(QStringLiteral("У вопроса %1 вариантов ответа, а файл вопросов вмещает не больше %2.")
                                .arg(q.Answers.size())
                                .arg(kMaxCount));
        appendScrambledLine(out, q.Question);
        appendScrambledLine(out, BareFileName(q.Picture));
        appendNumberLine(out, q.Priority);
        appendNumberLine(out, q.TimeLimit);
        appendNumberLine(out, q.Kind);
        appendNumberLine(out, q.Answers.size());
        for (const TAnswer& a : q.Answers) {
            appendScrambledLine(out, a.Text);
            appendNumberLine(out, a.Value);
        }
    }
    return out;
}

void WriteQuestionFile(const QString& path, const TTest& test)
{
    SaveFileAtomically(path, QuestionFileBytes(test));
}

bool ParseQuestionFile(const char* data, qsizetype size, const AnsiString& pictureFolder, TTest& test)
{
    LineReader reader(data, size);
    TTestQuestions questions;
    if (!parseQuestions(reader, pictureFolder, questions)) {
        emptyTest(test);
        return false;
    }
    test.Questions = std::move(questions);
    return true;
}

bool ReadQuestionFile(const QString& path, TTest& test)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        emptyTest(test);
        return false;
    }
    const AnsiString folder = ToCp1251(path.left(path.lastIndexOf(u'/') + 1));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        emptyTest(test);
        return false;
    }
    return ParseQuestionFile(content.constData(), content.size(), folder, test);
}
