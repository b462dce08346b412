#include "GiftFormat.h"

#include "HtmlText.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Escaped special characters stand as private-use characters while the question is taken apart.
constexpr char16_t kFirstPlaceholder = 0xE000;
const QString kSpecials = QStringLiteral("\\~=#{}:");

QString protectEscapes(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            const qsizetype special = kSpecials.indexOf(next);
            if (special >= 0) {
                out += QChar(char16_t(kFirstPlaceholder + special));
                ++i;
                continue;
            }
            if (next == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The parts one after another with the escaped characters back.
QString restored(std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (const QStringView part : parts)
        size += part.size();
    QString text;
    text.reserve(size);
    for (const QStringView part : parts)
        text += part;
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= kFirstPlaceholder && u < kFirstPlaceholder + kSpecials.size())
            c = kSpecials.at(u - kFirstPlaceholder);
    }
    return text;
}

enum class TextFormat
{
    Moodle,
    Html,
    Plain,
    Markdown
};

// Takes a leading format marker off the text; without one the text is of the given format.
TextFormat takeFormatMarker(QStringView& text, TextFormat otherwise)
{
    static const struct
    {
        QStringView name;
        TextFormat format;
    } markers[] = {{u"[html]", TextFormat::Html},
                   {u"[moodle]", TextFormat::Moodle},
                   {u"[plain]", TextFormat::Plain},
                   {u"[markdown]", TextFormat::Markdown}};
    const QStringView start = text.trimmed();
    for (const auto& m : markers)
        if (start.startsWith(m.name, Qt::CaseInsensitive)) {
            text = start.sliced(m.name.size());
            return m.format;
        }
    return otherwise;
}

// A text as the model will hold it: HTML made plain, blanks collapsed; markdown and plain text stay as written.
QString finished(QString text, TextFormat format)
{
    return format == TextFormat::Html ? HtmlToPlainText(text) : std::move(text).simplified();
}

struct Answer
{
    QChar mark; // '=' or '~'
    QStringView text;
    bool weighted = false;
    double percent = 0;
};

enum class Split
{
    Done,
    NoMark,  // text stands before the first mark
    TooMany, // more answers than a question holds
};

// Splits the answer block at its '=' and '~' marks.
Split splitAnswers(QStringView block, QList<Answer>& answers)
{
    qsizetype i = 0;
    while (i < block.size() && block.at(i).isSpace())
        ++i;
    if (i < block.size() && block.at(i) != u'=' && block.at(i) != u'~')
        return Split::NoMark;
    // Counted first: a block of millions of answers is refused without a list of them.
    if (std::count_if(block.begin() + i, block.end(), [](QChar c) { return c == u'=' || c == u'~'; }) >
        ForeignMaxAnswers)
        return Split::TooMany;
    while (i < block.size()) {
        Answer a;
        a.mark = block.at(i);
        qsizetype end = i + 1;
        while (end < block.size() && block.at(end) != u'=' && block.at(end) != u'~')
            ++end;
        QStringView body = block.sliced(i + 1, end - i - 1).trimmed();
        // "%50%" in front gives the weight.
        if (body.startsWith(u'%')) {
            const qsizetype close = body.indexOf(u'%', 1);
            if (close > 0) {
                bool ok = false;
                const double p = body.sliced(1, close - 1).trimmed().toDouble(&ok);
                if (ok && std::isfinite(p)) {
                    a.weighted = true;
                    a.percent = std::clamp(p, -100.0, 100.0);
                    body = body.sliced(close + 1);
                }
            }
        }
        // Feedback after '#' is dropped.
        const qsizetype hash = body.indexOf(u'#');
        a.text = hash < 0 ? body : body.first(hash);
        answers.append(a);
        i = end;
    }
    return Split::Done;
}

TForeignQuestion parseQuestion(QStringView chunk, int number)
{
    TForeignQuestion q;
    q.Number = number;
    const QString protectedText = protectEscapes(chunk);
    QStringView s = QStringView(protectedText).trimmed();
    if (s.startsWith(u"::")) {
        const qsizetype end = s.indexOf(u"::", 2);
        if (end > 0) {
            q.Title = restored({s.sliced(2, end - 2)}).simplified();
            s = s.sliced(end + 2);
        }
    }
    const qsizetype open = s.indexOf(u'{');
    if (open < 0) {
        q.Title = q.Title.isEmpty() ? restored({s}).simplified() : q.Title;
        q.Unsupported = QStringLiteral("описание без ответов");
        return q;
    }
    QStringView before = s.first(open);
    const TextFormat format = takeFormatMarker(before, TextFormat::Moodle);
    const qsizetype close = s.indexOf(u'}', open + 1);
    if (close < 0) {
        q.Text = finished(restored({before}), format);
        q.Unsupported = QStringLiteral("нет закрывающей скобки }");
        return q;
    }
    // A block inside the sentence leaves a gap in its place; a block at the end of the text leaves none.
    const QStringView after = s.sliced(close + 1);
    const auto text = [&] {
        return finished(after.isEmpty() ? restored({before}) : restored({before, u"_____", after}), format);
    };

    QStringView block = s.sliced(open + 1, close - open - 1);
    const QStringView trimmed = block.trimmed();
    // What the model cannot hold is only named in the report: the beginning of its text is enough for that.
    const auto unsupported = [&](const QString& why) {
        constexpr qsizetype kShown = 1024;
        const QStringView start = before.first(std::min(before.size(), kShown));
        const QStringView end = after.first(std::min(after.size(), kShown - start.size()));
        q.Text = finished(end.isEmpty() ? restored({start}) : restored({start, u"_____", end}), format);
        q.Unsupported = why;
        return q;
    };
    if (trimmed.isEmpty() || trimmed.startsWith(u"####"))
        return unsupported(QStringLiteral("эссе"));
    if (trimmed.startsWith(u'#'))
        return unsupported(QStringLiteral("числовой вопрос"));
    const qsizetype hash = trimmed.indexOf(u'#');
    const QStringView head = (hash < 0 ? trimmed : trimmed.first(hash)).trimmed();
    const auto is = [&](const char16_t* word) { return head.compare(word, Qt::CaseInsensitive) == 0; };
    if (is(u"T") || is(u"TRUE") || is(u"F") || is(u"FALSE")) {
        const bool isTrue = is(u"T") || is(u"TRUE");
        q.Text = text();
        q.Kind = TForeignKind::SingleChoice;
        q.Answers = {{QStringLiteral("Верно"), isTrue ? 100.0 : 0.0},
                     {QStringLiteral("Неверно"), isTrue ? 0.0 : 100.0}};
        return q;
    }
    // Moodle's order: any '~' makes a choice question; '=' with "->" and no '~' a matching one.
    const bool anyWrong = block.contains(u'~');
    if (!anyWrong && block.contains(u'=') && block.contains(u"->"))
        return unsupported(QStringLiteral("вопрос на соответствие"));
    QList<Answer> answers;
    switch (splitAnswers(block, answers)) {
    case Split::NoMark:
        return unsupported(QStringLiteral("ответ не начинается с = или ~"));
    case Split::TooMany:
        return unsupported(QStringLiteral("вариантов ответа больше %1").arg(ForeignMaxAnswers));
    case Split::Done:
        break;
    }
    const bool anyRight = std::any_of(answers.begin(), answers.end(), [](const Answer& a) { return a.mark == u'='; });
    // Moodle's rule: only '=' answers make a short answer; any '=' among '~' makes one right answer.
    q.Kind = !anyWrong  ? TForeignKind::ShortAnswer
             : anyRight ? TForeignKind::SingleChoice
                        : TForeignKind::MultipleChoice;
    // Each answer may carry a format marker of its own; without one it is of the question text's format.
    for (const Answer& a : answers) {
        const double percent = a.weighted ? a.percent : (a.mark == u'=' ? 100.0 : 0.0);
        QStringView answerText = a.text.trimmed();
        const TextFormat answerFormat = takeFormatMarker(answerText, format);
        q.Answers.append({finished(restored({answerText}), answerFormat), percent});
    }
    q.Text = text();
    return q;
}

QString percentText(double percent)
{
    return ForeignNumberText(percent, 5);
}

} // namespace

void ReadGift(const QString& text, const TForeignSink& sink)
{
    int number = 0;
    // The chunk's lines stand as one piece of the text until a comment line comes between them; only then
    // are they copied out.
    qsizetype from = -1;
    qsizetype to = -1;
    bool commentInside = false;
    QString joined;
    auto flush = [&] {
        if (from >= 0)
            sink(parseQuestion(joined.isEmpty() ? QStringView(text).sliced(from, to - from) : QStringView(joined),
                               ++number));
        from = to = -1;
        commentInside = false;
        joined.clear();
    };
    TForeignLines lines(text);
    for (QStringView line; lines.next(line);) {
        const QStringView t = line.trimmed();
        if (t.startsWith(u"//")) {
            commentInside = from >= 0;
            continue;
        }
        if (t.isEmpty()) {
            flush();
            continue;
        }
        const qsizetype at = line.data() - text.constData();
        if (from < 0) {
            // A category line may open a chunk; the rest of the chunk is a question.
            if (t.startsWith(u"$CATEGORY:"))
                continue;
            from = at;
        } else if (commentInside || !joined.isEmpty()) {
            if (joined.isEmpty())
                joined = text.sliced(from, to - from);
            joined += u'\n';
            joined += line;
            commentInside = false;
        }
        to = at + line.size();
    }
    flush();
}

QString EscapeGift(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (kSpecials.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

QString GiftText(const QList<TForeignQuestion>& questions)
{
    QString out;
    for (const TForeignQuestion& q : questions) {
        // [plain]: Moodle shows the text as it is, without reading HTML in it.
        out += QStringLiteral("::") + EscapeGift(q.Title) + QStringLiteral("::[plain]") + EscapeGift(q.Text) +
               QStringLiteral(" {\n");
        bool rightWritten = false;
        for (const TForeignAnswer& a : q.Answers) {
            QString mark;
            switch (q.Kind) {
            case TForeignKind::ShortAnswer:
                mark = QStringLiteral("=");
                break;
            case TForeignKind::SingleChoice:
                // One '=' keeps the question single; further full-mark answers carry their weight.
                if (a.Percent >= 100 && !rightWritten) {
                    mark = QStringLiteral("=");
                    rightWritten = true;
                } else {
                    mark = a.Percent == 0 ? QStringLiteral("~") : QStringLiteral("~%") + percentText(a.Percent) + u'%';
                }
                break;
            default:
                mark = QStringLiteral("~%") + percentText(a.Percent) + u'%';
            }
            out += QStringLiteral("    ") + mark + EscapeGift(a.Text) + u'\n';
        }
        out += QStringLiteral("}\n\n");
    }
    return out;
}
