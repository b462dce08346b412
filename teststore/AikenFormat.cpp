#include "AikenFormat.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& optionLine()
{
    static const QRegularExpression re(QStringLiteral("^([A-Z])[.)]\\s+(.*)$"));
    return re;
}

const QRegularExpression& answerLine()
{
    static const QRegularExpression re(QStringLiteral("^ANSWER\\s*:\\s*(\\S*)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

bool LooksLikeAiken(QStringView text)
{
    bool option = false;
    for (QStringView line : text.split(u'\n')) {
        line = line.trimmed();
        if (optionLine().match(line).hasMatch())
            option = true;
        else if (option && answerLine().match(line).hasMatch())
            return true;
    }
    return false;
}

void ReadAiken(const QString& text, const TForeignSink& sink)
{
    int number = 0;
    QStringList questionLines;
    QList<QPair<QChar, QString>> options;

    auto emitQuestion = [&](const QString& unsupported, const QString& letter) {
        TForeignQuestion q;
        q.Number = ++number;
        q.Text = questionLines.join(u' ').simplified();
        q.Unsupported = unsupported;
        if (unsupported.isEmpty()) {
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
        questionLines.clear();
        options.clear();
    };

    for (QStringView view : QStringView(text).split(u'\n')) {
        const QString line = view.trimmed().toString();
        if (line.isEmpty())
            continue;
        if (const QRegularExpressionMatch m = answerLine().match(line); m.hasMatch() && !questionLines.isEmpty()) {
            if (options.isEmpty())
                emitQuestion(QStringLiteral("нет вариантов ответа перед строкой ANSWER"), {});
            else
                emitQuestion({}, m.captured(1));
            continue;
        }
        if (const QRegularExpressionMatch m = optionLine().match(line); m.hasMatch() && !questionLines.isEmpty()) {
            options.append({m.captured(1).at(0), m.captured(2)});
            continue;
        }
        // A text line after the options: the question before it had no ANSWER line.
        if (!options.isEmpty())
            emitQuestion(QStringLiteral("нет строки ANSWER"), {});
        questionLines.append(line);
    }
    if (!questionLines.isEmpty())
        emitQuestion(QStringLiteral("нет строки ANSWER"), {});
}
