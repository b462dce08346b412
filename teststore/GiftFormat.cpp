#include "GiftFormat.h"

#include "HtmlText.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Escaped special characters stand as private-use characters while the question is taken apart.
constexpr char16_t kFirstPlaceholder = 0xE000;
const QString kSpecials = QStringLiteral("\\~=#{}:");

QString protectEscapes(const QString& text)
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

QString restoreEscapes(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u >= kFirstPlaceholder && u < kFirstPlaceholder + kSpecials.size())
            text[i] = kSpecials.at(u - kFirstPlaceholder);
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

// Takes a leading format marker off the text.
TextFormat takeFormatMarker(QString& text)
{
    static const QRegularExpression marker(QStringLiteral("^\\s*\\[(html|moodle|plain|markdown)\\]"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = marker.match(text);
    if (!m.hasMatch())
        return TextFormat::Moodle;
    const QString name = m.captured(1).toLower();
    text.remove(0, m.capturedLength());
    if (name == QLatin1String("html"))
        return TextFormat::Html;
    if (name == QLatin1String("plain"))
        return TextFormat::Plain;
    if (name == QLatin1String("markdown"))
        return TextFormat::Markdown;
    return TextFormat::Moodle;
}

// A text of the question as the model will hold it: escapes back, HTML to plain text, blanks collapsed.
QString finished(const QString& protectedText, TextFormat format)
{
    const QString text = restoreEscapes(protectedText);
    return format == TextFormat::Html ? HtmlToPlainText(text) : text.simplified();
}

struct Answer
{
    QChar mark; // '=' or '~'
    QString text;
    bool weighted = false;
    double percent = 0;
};

// Splits the answer block at its '=' and '~' marks; false when text stands before the first mark.
bool splitAnswers(const QString& block, QList<Answer>& answers)
{
    qsizetype i = 0;
    while (i < block.size() && block.at(i).isSpace())
        ++i;
    if (i < block.size() && block.at(i) != u'=' && block.at(i) != u'~')
        return false;
    while (i < block.size()) {
        Answer a;
        a.mark = block.at(i);
        qsizetype end = i + 1;
        while (end < block.size() && block.at(end) != u'=' && block.at(end) != u'~')
            ++end;
        QString body = block.mid(i + 1, end - i - 1).trimmed();
        // "%50%" in front gives the weight.
        if (body.startsWith(u'%')) {
            const qsizetype close = body.indexOf(u'%', 1);
            if (close > 0) {
                bool ok = false;
                const double p = body.mid(1, close - 1).trimmed().toDouble(&ok);
                if (ok && std::isfinite(p)) {
                    a.weighted = true;
                    a.percent = std::clamp(p, -100.0, 100.0);
                    body = body.mid(close + 1);
                }
            }
        }
        // Feedback after '#' is dropped.
        const qsizetype hash = body.indexOf(u'#');
        a.text = hash < 0 ? body : body.left(hash);
        answers.append(a);
        i = end;
    }
    return true;
}

TForeignQuestion parseQuestion(const QString& chunk, int number)
{
    TForeignQuestion q;
    q.Number = number;
    QString s = protectEscapes(chunk).trimmed();
    if (s.startsWith(QStringLiteral("::"))) {
        const qsizetype end = s.indexOf(QStringLiteral("::"), 2);
        if (end > 0) {
            q.Title = restoreEscapes(s.mid(2, end - 2)).simplified();
            s = s.mid(end + 2);
        }
    }
    const qsizetype open = s.indexOf(u'{');
    if (open < 0) {
        q.Title = q.Title.isEmpty() ? restoreEscapes(s).simplified() : q.Title;
        q.Unsupported = QStringLiteral("описание без ответов");
        return q;
    }
    const qsizetype close = s.indexOf(u'}', open + 1);
    QString before = s.left(open);
    const TextFormat format = takeFormatMarker(before);
    q.Text = finished(before, format);
    if (close < 0) {
        q.Unsupported = QStringLiteral("нет закрывающей скобки }");
        return q;
    }
    // An answer block inside the sentence leaves a gap to fill.
    const QString after = finished(s.mid(close + 1), format);
    if (!after.isEmpty())
        q.Text += QStringLiteral(" _____ ") + after;

    QString block = s.mid(open + 1, close - open - 1);
    takeFormatMarker(block);
    const QString trimmed = block.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("####"))) {
        q.Unsupported = QStringLiteral("эссе");
        return q;
    }
    if (trimmed.startsWith(u'#')) {
        q.Unsupported = QStringLiteral("числовой вопрос");
        return q;
    }
    const QString head = trimmed.left(trimmed.indexOf(u'#')).trimmed().toUpper();
    if (head == QLatin1String("T") || head == QLatin1String("TRUE") || head == QLatin1String("F") ||
        head == QLatin1String("FALSE")) {
        const bool isTrue = head.startsWith(u'T');
        q.Kind = TForeignKind::SingleChoice;
        q.Answers = {{QStringLiteral("Верно"), isTrue ? 100.0 : 0.0},
                     {QStringLiteral("Неверно"), isTrue ? 0.0 : 100.0}};
        return q;
    }
    QList<Answer> answers;
    if (!splitAnswers(block, answers)) {
        q.Unsupported = QStringLiteral("ответ не начинается с = или ~");
        return q;
    }
    bool anyRight = false;
    bool anyWrong = false;
    for (const Answer& a : answers) {
        if (a.mark == u'=' && a.text.contains(QStringLiteral("->"))) {
            q.Unsupported = QStringLiteral("вопрос на соответствие");
            return q;
        }
        (a.mark == u'=' ? anyRight : anyWrong) = true;
    }
    // Moodle's rule: only '=' answers make a short answer; any '=' among '~' makes one right answer.
    q.Kind = !anyWrong  ? TForeignKind::ShortAnswer
             : anyRight ? TForeignKind::SingleChoice
                        : TForeignKind::MultipleChoice;
    for (const Answer& a : answers) {
        const double percent = a.weighted ? a.percent : (a.mark == u'=' ? 100.0 : 0.0);
        q.Answers.append({finished(a.text, format), percent});
    }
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
    QStringList chunk;
    auto flush = [&] {
        // A category line may open a chunk; the rest of the chunk is a question.
        while (!chunk.isEmpty() && chunk.first().trimmed().startsWith(QStringLiteral("$CATEGORY:")))
            chunk.removeFirst();
        if (!chunk.isEmpty())
            sink(parseQuestion(chunk.join(u'\n'), ++number));
        chunk.clear();
    };
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView t = line.trimmed();
        if (t.startsWith(u"//"))
            continue;
        if (t.isEmpty())
            flush();
        else
            chunk.append(line.toString());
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
