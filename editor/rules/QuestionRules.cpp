#include "QuestionRules.h"

#include "TextUtils.h"

#include <QStringList>

#include <algorithm>

namespace editor {

QString ValidationCaption()
{
    return QStringLiteral("Заполнение некорректно...");
}

QString QuestionProblem(const QString& questionText, const QList<TRowEntry>& rows, quint8 kind)
{
    // What would be stored, not the raw text: a text of line breaks alone would pass and store an empty question.
    if (CollapseBlanks(QuestionFromText(questionText)).isEmpty())
        return QStringLiteral("Вопрос не введен!");

    int filled = 0;
    int highest = 0;
    std::optional<int> lowest;
    for (const TRowEntry& row : rows) {
        if (!CollapseBlanks(row.Text).isEmpty())
            ++filled;
        highest = std::max<int>(highest, row.Value);
        lowest = lowest ? std::min<int>(*lowest, row.Value) : row.Value;
    }
    if (filled == 0)
        return QStringLiteral("Не введено ни одного варианта ответа!");
    if (filled == 1 && kind == qkSingleChoice)
        return QStringLiteral("Одного варианта явно не достаточно. У тестируемого не будет выбора :-)");
    if (highest == 0)
        return QStringLiteral("В вариантах ответов нет ни одного положительного приоритета! Установите хотя бы "
                              "один приоритет больше 0.");
    if (lowest == highest && kind == qkSingleChoice)
        return QStringLiteral("Что-то все варианты ответов имеют одинаковый приоритет! На такой вопрос не имеет "
                              "смысла отвечать!");
    return {};
}

AnsiString QuestionFromText(const QString& questionText)
{
    QList<AnsiString> lines;
    for (const QString& line : questionText.split(u'\n'))
        lines.append(ToCp1251(line));
    return JoinLines(lines, false);
}

TAnswers AnswersFromRows(const QList<TRowEntry>& rows)
{
    TAnswers answers;
    for (const TRowEntry& row : rows) {
        const AnsiString text = CollapseBlanks(row.Text);
        if (!text.isEmpty())
            answers.append({text, row.Value});
    }
    return answers;
}

std::optional<QRect> FitPicture(QSize picture, QSize frame)
{
    const double pw = picture.width();
    const double ph = picture.height();
    const int gw = frame.width();
    const int gh = frame.height();
    if (pw <= 0 || ph <= 0 || gw <= 0 || gh <= 0)
        return std::nullopt;
    QRect r;
    if (ph / gh > pw / gw) {
        const int height = std::max(gh - 30, 0);
        const int width = height > 0 ? qRound(pw / (ph / height)) : 0;
        r = QRect((gw - width) / 2, 15, width, height);
    } else {
        const int width = std::max(gw - 30, 0);
        const int height = width > 0 ? qRound(ph / (pw / width)) : 0;
        r = QRect(15, (gh - height) / 2, width, height);
    }
    return r;
}

TRowList::~TRowList() = default;

void FollowCount(TRowList& rows, int count)
{
    while (rows.RowCount() != count) {
        const int before = rows.RowCount();
        if (count < before)
            rows.DeleteLastRow();
        else
            rows.AddRow(AnsiString(), 0);
        if (rows.RowCount() == before)
            break; // the list is full or empty: nothing more to do
    }
}

QList<AnsiString> SynonymRows(const AnsiString& text, int rowCount)
{
    QList<AnsiString> rows(std::max(rowCount, 0));
    if (rows.isEmpty())
        return rows;
    int row = 0;
    for (const char c : text) {
        if (c == SynonymSeparator) {
            if (++row >= rowCount)
                break;
        } else {
            rows[row] += c;
        }
    }
    return rows;
}

AnsiString JoinSynonymRows(const QList<AnsiString>& rows)
{
    AnsiString joined;
    for (const AnsiString& row : rows) {
        if (row.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += SynonymSeparator;
        joined += row;
    }
    return joined;
}

} // namespace editor
