#include "QuestionImport.h"

#include "AikenFormat.h"
#include "AtomicFile.h"
#include "Container.h"
#include "Cp1251.h"
#include "GiftFormat.h"
#include "MoodleXmlFormat.h"
#include "TextUtils.h"
#include "VelmError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype kMaxModelText = 65535;
constexpr qsizetype kMaxCount = 65535;
// A one-line text of more characters than this holds more than kMaxModelText characters of 1251 even if every
// pair of them is one character beyond the 16-bit plane.
constexpr qsizetype kMaxModelTextUnits = 2 * kMaxModelText + 1;
constexpr qsizetype kMaxNotes = 1000;
constexpr qsizetype kTitleLength = 60;
constexpr qint64 kHeadBytes = 64 * 1024;

// The model's texts are one line: line breaks, tabs and other control characters become blanks, blanks are
// collapsed. With a limit, the result stops once it is longer than that, so a huge text is never copied whole.
QString oneLine(QStringView text, qsizetype limit = -1)
{
    QString out;
    out.reserve(limit < 0 ? text.size() : std::min(text.size(), limit + 1));
    bool blank = false;
    for (const QChar c : text) {
        if (limit >= 0 && out.size() > limit)
            break;
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSpace()) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += u' ';
        blank = false;
        out += c;
    }
    return out;
}

QString titleOf(const QString& title, const QString& text)
{
    const QString t = oneLine(title.isEmpty() ? text : title, kTitleLength);
    return t.size() > kTitleLength ? t.left(kTitleLength - 1) + u'…' : t;
}

QString codePointName(char32_t code)
{
    return QStringLiteral("U+") + QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

char32_t firstOutsideCp1251(const QString& text)
{
    for (const char32_t code : text.toUcs4())
        if (char byte; code > 0xFFFF || !Cp1251Byte(QChar(char16_t(code)), byte))
            return code;
    return 0;
}

// The text in 1251; every character 1251 cannot hold becomes "?" and is named once in the notes.
AnsiString fitted(const QString& text, const QString& where, QStringList& notes)
{
    AnsiString out;
    out.reserve(text.size());
    QSet<char32_t> named;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        if (char byte; Cp1251Byte(QChar(u), byte)) {
            out += byte;
            continue;
        }
        char32_t code = u;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(u, text.at(++i).unicode());
        out += '?';
        if (!named.contains(code)) {
            named.insert(code);
            notes.append(QStringLiteral("%1: символ %2 «%3» не записывается в кодировке 1251 и заменён на «?»")
                             .arg(where, codePointName(code), QString::fromUcs4(&code, 1)));
        }
    }
    return out;
}

// Moodle's list of grades in per cent, in the order its import goes through them: a fraction outside it stops
// the import unless the teacher asks for the nearest grade; a tie goes to the one met first.
constexpr double kMoodleGrades[] = {0,        100, 90,        83.33333,  80,  75,        70,       66.66667,  60,
                                    50,       40,  33.33333,  30,        25,  20,        16.66667, 14.28571,  12.5,
                                    11.11111, 10,  5,         -5,        -10, -11.11111, -12.5,    -14.28571, -16.66667,
                                    -20,      -25, -30,       -33.33333, -40, -50,       -60,      -66.66667, -70,
                                    -75,      -80, -83.33333, -90,       -100};
// Moodle takes a fraction as a grade of the list when they differ by less than 0.00001 of the whole grade.
constexpr double kGradeTolerance = 0.001;

double nearestMoodleGrade(double percent)
{
    double best = kMoodleGrades[0];
    for (const double grade : kMoodleGrades)
        if (std::abs(percent - grade) < std::abs(percent - best))
            best = grade;
    return best;
}

// A value's share of the question's grade: single choice against the best value, multiple choice against the
// sum of the positive ones; a penalty beyond the whole grade stops at -100 %.
double shareOf(qint32 value, double whole)
{
    return std::max(value * 100.0 / whole, -100.0);
}

double wholeOf(const QList<qint32>& values, bool single)
{
    qint32 best = 0;
    qint32 positive = 0;
    for (const qint32 v : values) {
        best = std::max(best, v);
        positive += std::max<qint32>(0, v);
    }
    return single ? best : positive;
}

// The values an export of this suite wrote beside the answers, when they are still those that the file's
// fractions came from; nothing when the file has none or was changed since.
std::optional<QList<qint16>> carriedValues(const TForeignQuestion& f)
{
    if (f.Values.size() != f.Answers.size() || f.Kind == TForeignKind::ShortAnswer)
        return std::nullopt;
    QList<qint32> values;
    for (const int v : f.Values) {
        if (v < -10 || v > 10)
            return std::nullopt;
        values.append(v);
    }
    const double whole = wholeOf(values, f.Kind == TForeignKind::SingleChoice);
    if (whole <= 0)
        return std::nullopt;
    QList<qint16> out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (std::abs(nearestMoodleGrade(shareOf(values.at(i), whole)) - f.Answers.at(i).Percent) > kGradeTolerance)
            return std::nullopt;
        out.append(qint16(values.at(i)));
    }
    return out;
}

// Shares of the grade as values, so that the judging's ratios stay: the largest share in size on the largest
// scale up to 10 that gives every share a whole value (a third and a whole give 3 and 9, 3/7 gives 3 and 7);
// when none does, the largest becomes 10 (or -10) and the rest are rounded, a share that is not nil never
// becoming 0.
QList<qint16> scaledValues(const QList<double>& percents)
{
    double maxAbs = 0;
    for (const double p : percents)
        maxAbs = std::max(maxAbs, std::abs(p));
    for (int top = 10; top >= 1 && maxAbs > 0; --top) {
        QList<qint16> exact;
        for (const double p : percents) {
            const double v = p * top / maxAbs;
            const int whole = qRound(v);
            if (std::abs(v - whole) > 5e-4 || (whole == 0 && p != 0))
                break;
            exact.append(qint16(whole));
        }
        if (exact.size() == percents.size())
            return exact;
    }
    QList<qint16> values;
    for (const double p : percents) {
        int v = maxAbs > 0 ? qRound(p * 10 / maxAbs) : 0;
        if (v == 0 && p > 0)
            v = 1;
        if (v == 0 && p < 0)
            v = -1;
        values.append(qint16(v));
    }
    return values;
}

// A bare file name that is safe in the model and on disk.
QString safePictureName(const QString& given, int number)
{
    QString name = given;
    const qsizetype cut = std::max({name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'), name.lastIndexOf(u':')});
    name = name.mid(cut + 1);
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("*?\"<>|¤").contains(c) || !FitsCp1251(QString(c)))
            c = u'_';
    name = name.trimmed();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.size() > 100)
        name = name.right(100);
    if (name.isEmpty())
        name = QStringLiteral("picture%1").arg(number);
    if (name.compare(QString::fromLatin1(QuestionFileName), Qt::CaseInsensitive) == 0)
        name.prepend(u'_');
    return name;
}

// "\*" becomes "*"; false when a "*" stands alone, as the wildcard of a Moodle short answer.
bool unescapeStars(QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\\' && i + 1 < text.size() && text.at(i + 1) == u'*') {
            out += u'*';
            ++i;
        } else if (text.at(i) == u'*') {
            return false;
        } else {
            out += text.at(i);
        }
    }
    text = out;
    return true;
}

class Importer
{
public:
    Importer(const QString& pictureFolder, TTest& test, TImportReport& report)
        : m_folder(WithTrailingSlash(pictureFolder)), m_test(test), m_report(report)
    {}

    void take(TForeignQuestion&& f)
    {
        ++m_report.Read;
        const QString title = titleOf(f.Title, f.Text);
        const auto skip = [&](const QString& why) { note(m_report.Skipped, {f.Number, title, why}); };
        if (f.Kind == TForeignKind::Unsupported)
            return skip(f.Unsupported.isEmpty() ? QStringLiteral("вид вопроса не поддерживается") : f.Unsupported);
        if (m_test.Questions.size() >= kMaxCount)
            return skip(QStringLiteral("в тесте уже %1 вопросов, больше файл вопросов не вмещает").arg(kMaxCount));
        if (f.Answers.size() > ForeignMaxAnswers)
            return skip(QStringLiteral("вариантов ответа больше %1").arg(ForeignMaxAnswers));

        QStringList notes = f.Notes;
        TTestQuestion q;
        q.Priority = qint16(std::clamp(qRound(std::clamp(f.DefaultGrade, -1e6, 1e6)), 1, 10));
        const QString text = oneLine(f.Text, kMaxModelTextUnits);
        if (text.size() <= kMaxModelTextUnits)
            q.Question = fitted(text, QStringLiteral("текст вопроса"), notes);
        if (text.size() > kMaxModelTextUnits || q.Question.size() > kMaxModelText)
            return skip(QStringLiteral("текст вопроса длиннее %1 байт").arg(kMaxModelText));

        if (f.Kind == TForeignKind::ShortAnswer) {
            QString why;
            if (!takeKey(f, q, notes, why))
                return skip(why);
        } else {
            q.Kind = f.Kind == TForeignKind::SingleChoice ? qkSingleChoice : qkMultipleChoice;
            // As Moodle does: empty variants are dropped, and a choice needs two variants at least.
            QStringList texts;
            QList<double> percents;
            QList<qsizetype> kept; // which of the file's variants
            int empty = 0;
            for (qsizetype i = 0; i < f.Answers.size(); ++i) {
                QString t = oneLine(f.Answers.at(i).Text, kMaxModelTextUnits);
                if (t.isEmpty()) {
                    ++empty;
                    continue;
                }
                if (t.size() > kMaxModelTextUnits)
                    return skip(QStringLiteral("вариант ответа длиннее %1 байт").arg(kMaxModelText));
                texts.append(std::move(t));
                percents.append(f.Answers.at(i).Percent);
                kept.append(i);
            }
            if (texts.isEmpty())
                return skip(QStringLiteral("нет вариантов ответа"));
            if (texts.size() < 2)
                return skip(QStringLiteral("вариант ответа один, а вопрос с выбором требует не меньше двух"));
            // Values this suite's export carried beside every answer, those of the variants kept.
            QList<qint16> values = scaledValues(percents);
            if (const std::optional<QList<qint16>> carried = carriedValues(f)) {
                values.clear();
                for (const qsizetype i : kept)
                    values.append(carried->at(i));
            }
            if (std::none_of(values.begin(), values.end(), [](qint16 v) { return v > 0; }))
                return skip(QStringLiteral("нет верного ответа"));
            for (qsizetype i = 0; i < texts.size(); ++i) {
                const AnsiString answer = fitted(texts.at(i), QStringLiteral("вариант %1").arg(i + 1), notes);
                if (answer.size() > kMaxModelText)
                    return skip(QStringLiteral("вариант ответа длиннее %1 байт").arg(kMaxModelText));
                q.Answers.append({answer, values.at(i)});
            }
            if (empty > 0)
                notes.append(QStringLiteral("пустые варианты ответа не перенесены: %1").arg(empty));
        }
        if (!f.Picture.isEmpty())
            q.Picture = ToCp1251(writePicture(f.PictureName, f.Picture, f.Number));
        m_test.Questions.append(std::move(q));
        ++m_report.Written;
        for (const QString& n : notes)
            note(m_report.Changed, {f.Number, title, n});
    }

    // A line of the file that belongs to no question.
    void stray(int line, const QString& text, const QString& why)
    {
        note(m_report.Skipped, {0, titleOf({}, text), why, line});
    }

private:
    // The answers of the best share become the synonyms of one key; answers of a lower share are left out.
    static bool takeKey(const TForeignQuestion& f, TTestQuestion& q, QStringList& notes, QString& why)
    {
        q.Kind = qkKeyed;
        double best = 0;
        for (const TForeignAnswer& a : f.Answers)
            best = std::max(best, a.Percent);
        if (best <= 0) {
            why = QStringLiteral("нет верного ответа");
            return false;
        }
        QStringList synonyms;
        QStringList dropped;
        QStringList patterns;
        for (const TForeignAnswer& a : f.Answers) {
            QString s = oneLine(a.Text);
            if (s.isEmpty())
                continue;
            if (std::abs(a.Percent - best) > 1e-9) {
                dropped.append(QStringLiteral("«%1»").arg(s));
                continue;
            }
            // Moodle's short answers are patterns: "*" stands for any text, "\*" for the star itself.
            if (!unescapeStars(s)) {
                patterns.append(QStringLiteral("«%1»").arg(s));
                continue;
            }
            if (s.contains(u'¤')) {
                why = QStringLiteral("ответ «%1» содержит символ «¤», разделитель синонимов").arg(s);
                return false;
            }
            // A key the examinee cannot type would make the question unanswerable.
            if (firstOutsideCp1251(s) != 0) {
                why = QStringLiteral("ответ «%1» содержит символ %2, которого нет в кодировке 1251")
                          .arg(s, codePointName(firstOutsideCp1251(s)));
                return false;
            }
            if (!synonyms.contains(s))
                synonyms.append(s);
        }
        if (synonyms.isEmpty() && !patterns.isEmpty()) {
            why = QStringLiteral("ответы с шаблоном * (%1): ключи сравниваются без шаблонов").arg(patterns.join(u", "));
            return false;
        }
        if (synonyms.isEmpty()) {
            why = QStringLiteral("нет непустого верного ответа");
            return false;
        }
        if (!dropped.isEmpty())
            notes.append(QStringLiteral("ответы с неполной оценкой не перенесены: %1").arg(dropped.join(u", ")));
        if (!patterns.isEmpty())
            notes.append(QStringLiteral("ответы с шаблоном * не перенесены: %1").arg(patterns.join(u", ")));
        QStringList unused;
        AnsiString key = fitted(synonyms.join(QChar(u'¤')), {}, unused);
        if (key.size() > kMaxModelText) {
            why = QStringLiteral("ответ длиннее %1 байт").arg(kMaxModelText);
            return false;
        }
        q.Answers = {{key, 10}};
        return true;
    }

    QString writePicture(const QString& given, const QByteArray& bytes, int number)
    {
        const QString name = safePictureName(given, number);
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString stem = dot > 0 ? name.left(dot) : name;
        const QString extension = dot > 0 ? name.mid(dot) : QString();
        QString candidate = name;
        for (int n = 2; m_used.contains(candidate.toLower()) || QFileInfo::exists(m_folder + candidate); ++n)
            candidate = QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(extension);
        m_used.insert(candidate.toLower());
        // A new name in a staging folder: no good file is ever replaced, so no temporary file and no sync to disk.
        QFile file(m_folder + candidate);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() ||
            !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            file.remove();
            throw VelmError(QStringLiteral("Не удалось записать файл рисунка %1: %2").arg(file.fileName(), reason));
        }
        return m_folder + candidate;
    }

    void note(QList<TImportNote>& list, const TImportNote& n)
    {
        if (list.size() < kMaxNotes)
            list.append(n);
        else
            ++m_report.MoreNotes;
    }

    QString m_folder;
    TTest& m_test;
    TImportReport& m_report;
    QSet<QString> m_used;
};

// Whether bytes that are not valid UTF-8 still hold more UTF-8 sequences of several bytes than broken bytes: a
// UTF-8 file with damage, not a 1251 file (whose letters seldom form such sequences).
bool damagedUtf8(QByteArrayView bytes)
{
    qsizetype sequences = 0;
    qsizetype broken = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = quint8(bytes[i]);
        const int length = b < 0x80                   ? 1
                           : (b >= 0xC2 && b <= 0xDF) ? 2
                           : (b & 0xF0) == 0xE0       ? 3
                           : (b >= 0xF0 && b <= 0xF4) ? 4
                                                      : 0;
        bool whole = length > 0 && i + length <= bytes.size();
        for (int k = 1; whole && k < length; ++k)
            whole = (quint8(bytes[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            ++broken;
            ++i;
            continue;
        }
        sequences += length > 1 ? 1 : 0;
        i += length;
    }
    return sequences > broken;
}

// UTF-8 when the bytes are valid UTF-8; damaged UTF-8 with each broken byte as U+FFFD, which the fitting then
// names in the report; code page 1251 otherwise.
QString decodeTextBank(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    // Notepad's "Unicode" is UTF-16 with a byte-order mark; the mark alone tells it.
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(view);
        marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked);
        return decoder.decode(view);
    }
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError() || damagedUtf8(view))
        return text;
    return FromCp1251(view.toByteArray());
}

// Whether the text opens as an XML document: a declaration, a document type or a <quiz> root, after blanks and
// comments. A GIFT question may well open with an HTML tag such as <b>, which says nothing.
bool opensAsXml(QStringView text)
{
    for (;;) {
        text = text.trimmed();
        if (text.startsWith(u'\uFEFF')) {
            text = text.sliced(1);
            continue;
        }
        if (!text.startsWith(u"<!--"))
            break;
        const qsizetype end = text.indexOf(u"-->", 4);
        if (end < 0)
            return false;
        text = text.sliced(end + 3);
    }
    if (text.startsWith(u"<?xml") || text.startsWith(u"<!DOCTYPE", Qt::CaseInsensitive))
        return true;
    if (!text.startsWith(u"<quiz"))
        return false;
    const QChar after = text.size() > 5 ? text.at(5) : QChar(u'>');
    return after == u'>' || after == u'/' || after.isSpace();
}

TQuestionFormat detect(QStringView text)
{
    if (opensAsXml(text))
        return TQuestionFormat::MoodleXml;
    if (LooksLikeAiken(text))
        return TQuestionFormat::Aiken;
    if (text.contains(u'{'))
        return TQuestionFormat::Gift;
    return TQuestionFormat::Auto;
}

bool readTextBank(QFile& file, TQuestionFormat format, Importer& importer, TImportReport& report)
{
    if (file.size() > MaxTextBankBytes) {
        report.Error = QStringLiteral("файл %1 больше %2 МБ: столько вопросов в текстовом файле не бывает")
                           .arg(file.fileName())
                           .arg(MaxTextBankBytes / (1024 * 1024));
        return false;
    }
    // As much as the file holds (and a byte more, should it have grown): a read of the bound takes its memory.
    QByteArray bytes = file.read(file.size() + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxTextBankBytes) {
        report.Error = QStringLiteral("не удалось прочитать %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // The bytes go as soon as they are decoded: only the text is held while the questions are read.
    const QString text = decodeTextBank(QByteArray(std::move(bytes)));
    if (format == TQuestionFormat::Auto)
        format = detect(text);
    const auto sink = [&](TForeignQuestion&& q) { importer.take(std::move(q)); };
    switch (format) {
    case TQuestionFormat::Gift:
        ReadGift(text, sink);
        return true;
    case TQuestionFormat::Aiken:
        ReadAiken(text, sink, [&](int line, const QString& t, const QString& why) { importer.stray(line, t, why); });
        return true;
    case TQuestionFormat::MoodleXml: {
        QFile again(file.fileName());
        QString error;
        if (!again.open(QIODevice::ReadOnly) || !ReadMoodleXml(again, sink, error)) {
            report.Error = QStringLiteral("%1: %2").arg(file.fileName(), error.isEmpty() ? again.errorString() : error);
            return false;
        }
        return true;
    }
    case TQuestionFormat::Auto:
        break;
    }
    report.Error = QStringLiteral("%1: формат не распознан (ни Moodle XML, ни Aiken, ни GIFT)").arg(file.fileName());
    return false;
}

// The question in the outside form, or nothing (with the reason noted) when the format cannot hold it.
std::optional<TForeignQuestion> foreignOf(const TTestQuestion& q, int number, TQuestionFormat format,
                                          TImportReport& report)
{
    TForeignQuestion f;
    f.Number = number;
    f.Text = oneLine(FromCp1251(q.Question));
    f.Title = titleOf({}, f.Text);
    if (f.Title.isEmpty())
        f.Title = QStringLiteral("Вопрос %1").arg(number);
    f.DefaultGrade = q.Priority;
    const auto skip = [&](const QString& why) -> std::optional<TForeignQuestion> {
        report.Skipped.append({number, f.Title, why});
        return std::nullopt;
    };
    const auto change = [&](const QString& what) { report.Changed.append({number, f.Title, what}); };

    if (q.Kind == qkSingleChoice || q.Kind == qkMultipleChoice) {
        if (q.Answers.isEmpty())
            return skip(QStringLiteral("нет вариантов ответа"));
        qint32 best = 0;
        for (const TAnswer& a : q.Answers)
            best = std::max<qint32>(best, a.Value);
        if (best <= 0)
            return skip(QStringLiteral("нет варианта с положительным приоритетом"));
        // GIFT takes a block of "=" answers alone for a short answer.
        if (format == TQuestionFormat::Gift && q.Kind == qkSingleChoice && q.Answers.size() == 1)
            return skip(QStringLiteral("вариант ответа один: GIFT прочтёт такой вопрос как короткий ответ"));
        // Single: the best answer gets the full grade; multiple: the right answers share it.
        const bool single = q.Kind == qkSingleChoice;
        f.Kind = single ? TForeignKind::SingleChoice : TForeignKind::MultipleChoice;
        QList<qint32> values;
        for (const TAnswer& a : q.Answers)
            values.append(a.Value);
        const double whole = wholeOf(values, single);
        bool clamped = false;
        double rightSum = 0;
        QStringList moved;
        for (qsizetype i = 0; i < q.Answers.size(); ++i) {
            const qint32 value = q.Answers.at(i).Value;
            clamped = clamped || value * 100.0 / whole < -100;
            const double share = shareOf(value, whole);
            const double grade = nearestMoodleGrade(share);
            if (std::abs(grade - share) > kGradeTolerance)
                moved.append(QStringLiteral("вариант %1: доля %2% записана как %3%")
                                 .arg(i + 1)
                                 .arg(ForeignNumberText(share, 5), ForeignNumberText(grade, 5)));
            rightSum += std::max(grade, 0.0);
            f.Answers.append({oneLine(FromCp1251(q.Answers.at(i).Text)), grade});
            f.Values.append(value);
        }
        if (clamped)
            change(QStringLiteral("штраф за неверный вариант больше полной оценки: записан как -100%"));
        for (const QString& m : moved)
            change(m + QStringLiteral(", ближайшей оценкой из списка Moodle"));
        // Moodle warns of a multiple choice whose right answers do not add up to the whole grade.
        if (!single && !moved.isEmpty() && std::abs(rightSum - 100) >= 0.5)
            change(QStringLiteral("доли верных вариантов после замены дают вместе %1%, а не 100%")
                       .arg(ForeignNumberText(rightSum, 5)));
    } else if (q.Kind == qkKeyed) {
        if (q.Answers.size() != 1)
            return skip(QStringLiteral("ключей %1, а короткий ответ принимает только вопрос с одним ключом")
                            .arg(q.Answers.size()));
        if (q.Answers.first().Value <= 0)
            return skip(QStringLiteral("у ключа нет положительного приоритета"));
        f.Kind = TForeignKind::ShortAnswer;
        for (const AnsiString& s : SplitSynonyms(q.Answers.first().Text))
            if (QString t = oneLine(FromCp1251(s)); !t.isEmpty())
                f.Answers.append({t.replace(u'*', QStringLiteral("\\*")), 100}); // a star, not Moodle's wildcard
        if (f.Answers.isEmpty())
            return skip(QStringLiteral("у ключа нет ни одного непустого синонима"));
    } else {
        return skip(QStringLiteral("неизвестный тип вопроса %1").arg(q.Kind));
    }

    if (!q.Picture.isEmpty()) {
        if (format == TQuestionFormat::MoodleXml) {
            f.PicturePath = FromCp1251(q.Picture);
            f.PictureName = FromCp1251(BareFileName(q.Picture));
        } else {
            change(QStringLiteral("рисунок %1 не переносится: GIFT не хранит рисунков")
                       .arg(FromCp1251(BareFileName(q.Picture))));
        }
    }
    if (format == TQuestionFormat::Gift && q.Priority != 1)
        change(QStringLiteral("приоритет %1 не переносится: GIFT не хранит оценки вопроса").arg(q.Priority));
    if (q.TimeLimit >= 0)
        change(QStringLiteral("ограничение времени %1 с не переносится").arg(q.TimeLimit));
    return f;
}

} // namespace

std::optional<TQuestionFormat> QuestionFormatByName(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("gift"))
        return TQuestionFormat::Gift;
    if (n == QLatin1String("aiken"))
        return TQuestionFormat::Aiken;
    if (n == QLatin1String("moodlexml"))
        return TQuestionFormat::MoodleXml;
    return std::nullopt;
}

TQuestionFormat DetectQuestionFormat(const QByteArray& head)
{
    return detect(decodeTextBank(head));
}

QStringList TImportReport::Lines() const
{
    QStringList lines;
    for (const TImportNote& n : Skipped)
        lines.append(n.Line > 0 ? QStringLiteral("строка %1 «%2» пропущена: %3").arg(n.Line).arg(n.Title, n.Text)
                                : QStringLiteral("вопрос %1 «%2» пропущен: %3").arg(n.Number).arg(n.Title, n.Text));
    for (const TImportNote& n : Changed)
        lines.append(QStringLiteral("вопрос %1 «%2»: %3").arg(n.Number).arg(n.Title, n.Text));
    if (MoreNotes > 0)
        lines.append(QStringLiteral("и ещё замечаний: %1").arg(MoreNotes));
    return lines;
}

bool ImportQuestions(const QString& path, TQuestionFormat format, const QString& pictureFolder, TTest& out,
                     TImportReport& report)
{
    report = {};
    out = {};
    const QFileInfo info(path);
    if (!info.isFile()) {
        report.Error =
            info.exists() ? QStringLiteral("%1: это не файл").arg(path) : QStringLiteral("файл %1 не найден").arg(path);
        return false;
    }
    const QString folder = WithTrailingSlash(QFileInfo(pictureFolder).absoluteFilePath());
    if (!QFileInfo(folder).isDir() || FromCp1251(ToCp1251(folder)) != folder) {
        report.Error =
            QStringLiteral("папка для рисунков %1 не существует или её путь не записывается в кодировке 1251")
                .arg(pictureFolder);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.Error = QStringLiteral("не удалось открыть %1: %2").arg(path, file.errorString());
        return false;
    }
    // A name that 1251 or the container's comment cannot hold gives no caption rather than a changed one.
    const QString caption = info.completeBaseName();
    if (firstOutsideCp1251(caption) == 0 && !caption.contains(u'¤'))
        out.Caption = ToCp1251(caption);
    Importer importer(folder, out, report);
    try {
        if (format == TQuestionFormat::Auto &&
            detect(decodeTextBank(file.peek(kHeadBytes))) == TQuestionFormat::MoodleXml)
            format = TQuestionFormat::MoodleXml;
        if (format == TQuestionFormat::MoodleXml) {
            QString error;
            if (!ReadMoodleXml(
                    file, [&](TForeignQuestion&& q) { importer.take(std::move(q)); }, error)) {
                report.Error = QStringLiteral("%1: %2").arg(path, error);
                return false;
            }
            return true;
        }
        return readTextBank(file, format, importer, report);
    } catch (const VelmError& e) {
        report.Error = e.message();
        return false;
    }
}

int ExportQuestions(const TTest& test, const QString& path, TQuestionFormat format, TImportReport& report)
{
    if (format != TQuestionFormat::Gift && format != TQuestionFormat::MoodleXml)
        throw VelmError(QStringLiteral("Вопросы выводятся только в Moodle XML и GIFT."));
    report = {};
    QList<TForeignQuestion> questions;
    for (qsizetype i = 0; i < test.Questions.size(); ++i) {
        ++report.Read;
        if (std::optional<TForeignQuestion> f = foreignOf(test.Questions.at(i), int(i + 1), format, report))
            questions.append(std::move(*f));
    }
    report.Written = int(questions.size());
    if (questions.isEmpty())
        return 0;
    if (format == TQuestionFormat::Gift)
        SaveFileAtomically(path, GiftText(questions).toUtf8());
    else
        SaveFileAtomically(path, [&](QIODevice& device) { return WriteMoodleXml(device, questions); });
    return report.Written;
}
