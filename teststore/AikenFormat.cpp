#include "AikenFormat.h"

namespace {

// As Moodle reads them: a capital letter, "." or ")", then the text with or without a blank before it.
bool isOption(QStringView line, QChar& letter, QStringView& text)
{
    if (line.size() < 2 || line[0] < u'A' || line[0] > u'Z' || (line[1] != u'.' && line[1] != u')'))
        return false;
    letter = line[0];
    text = line.sliced(2).trimmed();
    return true;
}

// "ANSWER: X", the letter of the right option.
bool isAnswer(QStringView line, QStringView& letter)
{
    if (!line.startsWith(u"ANSWER", Qt::CaseInsensitive))
        return false;
    QStringView rest = line.sliced(6).trimmed();
    if (!rest.startsWith(u':'))
        return false;
    rest = rest.sliced(1).trimmed();
    qsizetype end = 0;
    while (end < rest.size() && !rest[end].isSpace())
        ++end;
    if (end < rest.size())
        return false; // more than one word after the colon: a question line of its own
    letter = rest;
    return true;
}

} // namespace

bool LooksLikeAiken(QStringView text)
{
    bool option = false;
    TForeignLines lines(text);
    for (QStringView line; lines.next(line);) {
        line = line.trimmed();
        QChar letter;
        QStringView rest;
        if (isOption(line, letter, rest))
            option = true;
        else if (option && isAnswer(line, rest))
            return true;
    }
    return false;
}

void ReadAiken(const QString& text, const TForeignSink& sink, const TForeignLineSink& strays)
{
    int number = 0;
    QString questionText;
    bool started = false;
    QList<QPair<QChar, QString>> options;
    bool tooManyOptions = false;

    auto emitQuestion = [&](const QString& unsupported, const QString& letter) {
        TForeignQuestion q;
        q.Number = ++number;
        q.Text = questionText.simplified();
        q.Unsupported = unsupported;
        if (tooManyOptions)
            q.Unsupported = QStringLiteral("вариантов ответа больше %1").arg(ForeignMaxAnswers);
        if (q.Unsupported.isEmpty()) {
            q.Kind = TForeignKind::SingleChoice;
            bool found = false;
            for (const auto& [l, t] : options) {
                const bool right = letter.size() == 1 && l == letter.at(0).toUpper();
                found = found || right;
                q.Answers.append({t.simplified(), right ? 100.0 : 0.0});
            }
            if (!found) {
                q.Kind = TForeignKind::Unsupported;
                q.Unsupported = QStringLiteral("ответ ANSWER: %1 не называет ни одного варианта").arg(letter);
            }
        }
        sink(std::move(q));
        questionText.clear();
        started = false;
        options.clear();
        tooManyOptions = false;
    };
    // An option or ANSWER line before any question line: Moodle leaves it out with "question not started".
    auto stray = [&](int line, QStringView view) {
        if (strays)
            strays(line, view.toString(), QStringLiteral("вопрос не начат"));
    };

    TForeignLines lines(text);
    for (QStringView view; lines.next(view);) {
        const QStringView line = view.trimmed();
        // Moodle passes over lines shorter than two characters.
        if (line.size() < 2)
            continue;
        QStringView letter;
        if (isAnswer(line, letter)) {
            if (!started)
                stray(lines.number(), line);
            else if (options.isEmpty())
                emitQuestion(QStringLiteral("нет вариантов ответа перед строкой ANSWER"), {});
            else
                emitQuestion({}, letter.toString());
            continue;
        }
        QChar optionLetter;
        QStringView optionText;
        if (isOption(line, optionLetter, optionText)) {
            if (!started)
                stray(lines.number(), line);
            else if (options.size() == ForeignMaxAnswers)
                tooManyOptions = true;
            else
                options.append({optionLetter, optionText.toString()});
            continue;
        }
        // A text line after the options: the question before it had no ANSWER line.
        if (!options.isEmpty() || tooManyOptions)
            emitQuestion(QStringLiteral("нет строки ANSWER"), {});
        if (started)
            questionText += u' ';
        questionText += line;
        started = true;
    }
    if (started)
        emitQuestion(QStringLiteral("нет строки ANSWER"), {});
}
