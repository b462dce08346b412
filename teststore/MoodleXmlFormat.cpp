#include "MoodleXmlFormat.h"

#include "HtmlText.h"
#include "TextUtils.h"
#include "VelmError.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

constexpr qint64 kChunk = 64 * 1024; // below malloc's mmap threshold: a larger chunk costs page faults each time
constexpr qsizetype kMaxText = 4 * 1024 * 1024;
// Moodle XML nests a few levels; the reader keeps every open element, so a deeper file is refused.
constexpr int kMaxDepth = 64;

QString unsupportedType(const QString& type)
{
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("matching"), QStringLiteral("вопрос на соответствие")},
        {QStringLiteral("numerical"), QStringLiteral("числовой вопрос")},
        {QStringLiteral("essay"), QStringLiteral("эссе")},
        {QStringLiteral("cloze"), QStringLiteral("вопрос с вложенными ответами (cloze)")},
        {QStringLiteral("multianswer"), QStringLiteral("вопрос с вложенными ответами (cloze)")},
        {QStringLiteral("description"), QStringLiteral("описание без ответов")},
        {QStringLiteral("calculated"), QStringLiteral("вычисляемый вопрос")},
        {QStringLiteral("calculatedsimple"), QStringLiteral("вычисляемый вопрос")},
        {QStringLiteral("calculatedmulti"), QStringLiteral("вычисляемый вопрос")},
        {QStringLiteral("ddwtos"), QStringLiteral("перетаскивание в текст")},
        {QStringLiteral("gapselect"), QStringLiteral("выбор пропущенных слов")},
        {QStringLiteral("randomsamatch"), QStringLiteral("случайный вопрос на соответствие")},
    };
    for (const auto& [t, name] : names)
        if (t == type)
            return name;
    return QStringLiteral("вопрос вида %1").arg(type);
}

struct EmbeddedFile
{
    QString name;
    QByteArray bytes;
    bool tooLarge = false;
    bool broken = false;
};

void decodeBase64(QString base64, EmbeddedFile& f)
{
    base64.remove(u'\n').remove(u'\r').remove(u' ').remove(u'\t');
    auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    f.broken = !decoded;
    f.bytes = std::move(*decoded);
}

// The stream reader fed in chunks, so that a token can grow no larger than the limit before it is refused.
class Reader
{
public:
    explicit Reader(QIODevice& device) : m_device(device) {}

    QXmlStreamReader& xml() { return m_xml; }
    const QString& error() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }

    // The next token; Invalid (with error set) on any fault or an early end.
    QXmlStreamReader::TokenType next()
    {
        if (failed())
            return QXmlStreamReader::Invalid;
        for (;;) {
            const QXmlStreamReader::TokenType t = m_xml.readNext();
            if (t == QXmlStreamReader::DTD)
                return fail(QStringLiteral("файл содержит DTD, а Moodle XML его не содержит"));
            if (t == QXmlStreamReader::StartElement && ++m_depth > kMaxDepth)
                return fail(QStringLiteral("элементы вложены глубже %1 уровней (строка %2)")
                                .arg(kMaxDepth)
                                .arg(m_xml.lineNumber()));
            if (t == QXmlStreamReader::EndElement)
                --m_depth;
            if (t != QXmlStreamReader::Invalid) {
                m_pending = 0;
                return t;
            }
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return fail(QStringLiteral("ошибка XML в строке %1, столбце %2: %3")
                                .arg(m_xml.lineNumber())
                                .arg(m_xml.columnNumber())
                                .arg(m_xml.errorString()));
            const QByteArray chunk = m_device.read(kChunk);
            if (chunk.isEmpty())
                return fail(QStringLiteral("файл обрывается до конца элемента <quiz>"));
            m_pending += chunk.size();
            if (m_pending > MoodleXmlMaxElementBytes)
                return fail(QStringLiteral("элемент около строки %1 длиннее %2 МБ")
                                .arg(m_xml.lineNumber())
                                .arg(MoodleXmlMaxElementBytes / (1024 * 1024)));
            if (m_first) {
                m_first = false;
                // The declaration of a UTF-16 file often still says UTF-8 (Notepad keeps it): the byte-order
                // mark wins, and the reader gets text it no longer decodes itself.
                const std::optional<QStringConverter::Encoding> e = QStringConverter::encodingForData(chunk, u'<');
                if (e && *e != QStringConverter::Utf8 && *e != QStringConverter::Latin1)
                    m_decoder = QStringDecoder(*e);
            }
            if (m_decoder.isValid())
                m_xml.addData(m_decoder.decode(chunk));
            else
                m_xml.addData(chunk);
        }
    }

    QXmlStreamReader::TokenType fail(const QString& error)
    {
        if (m_error.isEmpty())
            m_error = error;
        return QXmlStreamReader::Invalid;
    }

    // Skips to the end of the element just started.
    void skipElement()
    {
        int depth = 1;
        while (depth > 0) {
            const QXmlStreamReader::TokenType t = next();
            if (t == QXmlStreamReader::Invalid)
                return;
            depth += t == QXmlStreamReader::StartElement ? 1 : t == QXmlStreamReader::EndElement ? -1 : 0;
        }
    }

    // The character data of the element just started, nested elements skipped; at most cap characters are
    // kept and overflow tells whether more were there.
    QString text(qsizetype cap, bool* overflow = nullptr)
    {
        QString out;
        bool over = false;
        for (;;) {
            const QXmlStreamReader::TokenType t = next();
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndElement)
                break;
            if (t == QXmlStreamReader::StartElement) {
                skipElement();
            } else if (t == QXmlStreamReader::Characters && !over) {
                if (out.size() + m_xml.text().size() > cap)
                    over = true;
                else
                    out += m_xml.text();
            }
        }
        if (overflow)
            *overflow = over;
        return out;
    }

    // The <text> child of the element just started (name, questiontext, answer, ...), and its <file> children.
    struct Rich
    {
        QString text;
        bool textTooLong = false;
        using File = EmbeddedFile;
        QList<File> files;
        QStringList comments; // the element's own, not those inside its children
    };
    Rich rich(bool withFiles)
    {
        Rich r;
        for (;;) {
            const QXmlStreamReader::TokenType t = next();
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndElement)
                break;
            if (t == QXmlStreamReader::Comment)
                r.comments.append(m_xml.text().toString());
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (m_xml.name() == u"text") {
                r.text = text(kMaxText, &r.textTooLong);
            } else if (m_xml.name() == u"file") {
                Rich::File f;
                f.name = m_xml.attributes().value(QLatin1String("name")).toString();
                bool over = false;
                QString base64 = text(withFiles ? MoodleXmlMaxPictureBase64 : 0, &over);
                f.tooLarge = over;
                if (!over)
                    decodeBase64(base64, f);
                r.files.append(std::move(f));
            } else {
                skipElement();
            }
        }
        return r;
    }

private:
    QIODevice& m_device;
    QXmlStreamReader m_xml;
    QString m_error;
    qint64 m_pending = 0;
    int m_depth = 0;
    bool m_first = true;
    QStringDecoder m_decoder;
};

// The picture kinds the test program's picture window reads, told by the file name as Moodle gives it.
bool isShownPicture(const QString& name)
{
    static const QStringList kinds = {QStringLiteral("bmp"),  QStringLiteral("ico"), QStringLiteral("jpg"),
                                      QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("gif"),
                                      QStringLiteral("png"),  QStringLiteral("emf"), QStringLiteral("wmf")};
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && kinds.contains(name.mid(dot + 1).toLower());
}

// The file becomes the question's picture, or a note says why not.
void takeFile(TForeignQuestion& q, EmbeddedFile& f)
{
    if (f.tooLarge)
        q.Notes.append(QStringLiteral("рисунок %1 больше %2 МБ не перенесён")
                           .arg(f.name)
                           .arg(MoodleXmlMaxPictureBase64 * 3 / 4 / (1024 * 1024)));
    else if (f.broken || f.bytes.isEmpty())
        q.Notes.append(QStringLiteral("рисунок %1 повреждён (не base64) и не перенесён").arg(f.name));
    else if (!isShownPicture(f.name))
        q.Notes.append(QStringLiteral("файл %1 не перенесён: программа тестирования показывает только "
                                      "рисунки BMP, ICO, JPEG, GIF, PNG, EMF и WMF")
                           .arg(f.name));
    else if (!q.Picture.isEmpty() || !q.PictureName.isEmpty())
        q.Notes.append(QStringLiteral("второй рисунок %1 не перенесён: у вопроса один рисунок").arg(f.name));
    else {
        q.PictureName = f.name;
        q.Picture = std::move(f.bytes);
    }
}

QString plainOf(const QString& text, QStringView format)
{
    if (format == u"plain_text" || format == u"markdown")
        return text.simplified();
    return HtmlToPlainText(text);
}

// The comment an answer of this suite's export carries with the answer's value in the test.
const QRegularExpression& valueComment()
{
    static const QRegularExpression re(QStringLiteral("^\\s*value in the test: (-?\\d{1,6})\\s*$"));
    return re;
}

void readQuestion(Reader& r, const QString& type, int number, const TForeignSink& sink)
{
    TForeignQuestion q;
    q.Number = number;
    bool single = true;
    if (type == QLatin1String("multichoice") || type == QLatin1String("truefalse"))
        q.Kind = TForeignKind::SingleChoice;
    else if (type == QLatin1String("shortanswer"))
        q.Kind = TForeignKind::ShortAnswer;
    else
        q.Unsupported = unsupportedType(type);

    Reader::Rich::File oldImage;
    QString oldImageBase64;
    QList<int> values;
    bool everyValue = true;
    QXmlStreamReader& xml = r.xml();
    for (;;) {
        const QXmlStreamReader::TokenType t = r.next();
        if (t == QXmlStreamReader::Invalid)
            return;
        if (t == QXmlStreamReader::EndElement)
            break;
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("name")) {
            q.Title = r.rich(false).text.simplified();
        } else if (name == QLatin1String("questiontext")) {
            const QString format = xml.attributes().value(QLatin1String("format")).toString();
            Reader::Rich rich = r.rich(true);
            if (rich.textTooLong)
                q.Unsupported = QStringLiteral("текст вопроса длиннее %1 символов").arg(kMaxText);
            q.Text = plainOf(rich.text, format);
            for (Reader::Rich::File& f : rich.files)
                takeFile(q, f);
        } else if (name == QLatin1String("image")) {
            oldImage.name = r.text(kMaxText).trimmed();
        } else if (name == QLatin1String("image_base64")) {
            oldImage = Reader::Rich::File{oldImage.name, {}, false, false};
            bool over = false;
            oldImageBase64 = r.text(MoodleXmlMaxPictureBase64, &over);
            oldImage.tooLarge = over;
        } else if (name == QLatin1String("defaultgrade")) {
            bool ok = false;
            const double grade = r.text(64).trimmed().toDouble(&ok);
            if (ok && std::isfinite(grade))
                q.DefaultGrade = grade;
        } else if (name == QLatin1String("single")) {
            const QString v = r.text(64).trimmed().toLower();
            single = !(v == QLatin1String("false") || v == QLatin1String("0"));
        } else if (name == QLatin1String("answer")) {
            bool ok = false;
            const double fraction = xml.attributes().value(QLatin1String("fraction")).toDouble(&ok);
            const QString format = xml.attributes().value(QLatin1String("format")).toString();
            Reader::Rich rich = r.rich(false);
            if (rich.textTooLong)
                q.Unsupported = QStringLiteral("вариант ответа длиннее %1 символов").arg(kMaxText);
            if (!rich.files.isEmpty())
                q.Notes.append(QStringLiteral("рисунок в варианте ответа не перенесён"));
            bool valued = false;
            for (const QString& comment : rich.comments)
                if (const QRegularExpressionMatch m = valueComment().match(comment); m.hasMatch()) {
                    values.append(m.captured(1).toInt());
                    valued = true;
                    break;
                }
            everyValue = everyValue && valued;
            QString text = q.Kind == TForeignKind::ShortAnswer && format != u"html" ? rich.text.simplified()
                                                                                    : plainOf(rich.text, format);
            if (type == QLatin1String("truefalse"))
                text = text.compare(u"true", Qt::CaseInsensitive) == 0 ? QStringLiteral("Верно")
                                                                       : QStringLiteral("Неверно");
            q.Answers.append({text, ok && std::isfinite(fraction) ? std::clamp(fraction, -100.0, 100.0) : 0.0});
        } else {
            r.skipElement();
        }
    }
    // Files of Moodle 1.x: the picture in <image> and <image_base64> beside the text, which Moodle still reads
    // (after the text's own files) as a file of the text named as <image> says, its slashes made "_".
    oldImage.name.replace(u'/', u'_');
    if (!oldImageBase64.trimmed().isEmpty() || oldImage.tooLarge) {
        if (oldImage.name.isEmpty()) {
            q.Notes.append(QStringLiteral("рисунок из <image_base64> не перенесён: в <image> нет имени его файла"));
        } else {
            if (!oldImage.tooLarge)
                decodeBase64(oldImageBase64, oldImage);
            takeFile(q, oldImage);
        }
    } else if (!oldImage.name.isEmpty()) {
        q.Notes.append(
            QStringLiteral("рисунок %1 не перенесён: файл содержит только его имя, без данных <image_base64>")
                .arg(oldImage.name));
    }
    if (type == QLatin1String("multichoice") && !single)
        q.Kind = TForeignKind::MultipleChoice;
    if (type == QLatin1String("multichoice") && everyValue && !q.Answers.isEmpty())
        q.Values = values;
    if (!q.Unsupported.isEmpty())
        q.Kind = TForeignKind::Unsupported;
    sink(std::move(q));
}

// Five decimals, as Moodle writes its grades (its fractions are kept to seven decimals of 1).
QString gradeText(double value)
{
    return ForeignNumberText(value, 5);
}

void writeText(QXmlStreamWriter& w, const QString& element, const QString& format, const QString& text, bool cdata)
{
    w.writeStartElement(element);
    if (!format.isEmpty())
        w.writeAttribute(QStringLiteral("format"), format);
    w.writeStartElement(QStringLiteral("text"));
    if (cdata)
        w.writeCDATA(text);
    else
        w.writeCharacters(text);
    w.writeEndElement();
}

void writeQuestion(QXmlStreamWriter& w, const TForeignQuestion& q)
{
    const bool shortAnswer = q.Kind == TForeignKind::ShortAnswer;
    w.writeStartElement(QStringLiteral("question"));
    w.writeAttribute(QStringLiteral("type"),
                     shortAnswer ? QStringLiteral("shortanswer") : QStringLiteral("multichoice"));
    writeText(w, QStringLiteral("name"), {}, q.Title, false);
    w.writeEndElement();

    QString html = QStringLiteral("<p>") + EscapeHtml(q.Text) + QStringLiteral("</p>");
    if (!q.PicturePath.isEmpty())
        // Moodle's file links name the file percent-encoded, as PHP's rawurlencode does; <file> names it as is.
        html += QStringLiteral("<p><img src=\"@@PLUGINFILE@@/") +
                EscapeHtml(QString::fromLatin1(QUrl::toPercentEncoding(q.PictureName))) +
                QStringLiteral("\" alt=\"\"></p>");
    writeText(w, QStringLiteral("questiontext"), QStringLiteral("html"), html, true);
    if (!q.PicturePath.isEmpty()) {
        w.writeStartElement(QStringLiteral("file"));
        w.writeAttribute(QStringLiteral("name"), q.PictureName);
        w.writeAttribute(QStringLiteral("path"), QStringLiteral("/"));
        w.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
        w.writeCharacters(QString::fromLatin1(ReadPictureFile(q.PicturePath).toBase64()));
        w.writeEndElement();
    }
    w.writeEndElement(); // questiontext
    writeText(w, QStringLiteral("generalfeedback"), QStringLiteral("html"), {}, false);
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("defaultgrade"), gradeText(q.DefaultGrade));
    w.writeTextElement(QStringLiteral("penalty"), QStringLiteral("0"));
    w.writeTextElement(QStringLiteral("hidden"), QStringLiteral("0"));
    if (shortAnswer) {
        // The test program compares keys in any letter case.
        w.writeTextElement(QStringLiteral("usecase"), QStringLiteral("0"));
    } else {
        w.writeTextElement(QStringLiteral("single"),
                           q.Kind == TForeignKind::SingleChoice ? QStringLiteral("true") : QStringLiteral("false"));
        w.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("true"));
        w.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("abc"));
    }
    const bool valued = !shortAnswer && q.Values.size() == q.Answers.size();
    for (qsizetype i = 0; i < q.Answers.size(); ++i) {
        const TForeignAnswer& a = q.Answers.at(i);
        w.writeStartElement(QStringLiteral("answer"));
        w.writeAttribute(QStringLiteral("fraction"), gradeText(a.Percent));
        w.writeAttribute(QStringLiteral("format"),
                         shortAnswer ? QStringLiteral("moodle_auto_format") : QStringLiteral("html"));
        if (valued)
            w.writeComment(QStringLiteral(" value in the test: %1 ").arg(q.Values.at(i)));
        w.writeStartElement(QStringLiteral("text"));
        w.writeCharacters(shortAnswer ? a.Text : EscapeHtml(a.Text));
        w.writeEndElement();
        writeText(w, QStringLiteral("feedback"), QStringLiteral("html"), {}, false);
        w.writeEndElement();
        w.writeEndElement(); // answer
    }
    w.writeEndElement(); // question
}

} // namespace

bool ReadMoodleXml(QIODevice& device, const TForeignSink& sink, QString& error)
{
    Reader r(device);
    QXmlStreamReader& xml = r.xml();
    bool inQuiz = false;
    int number = 0;
    for (;;) {
        const QXmlStreamReader::TokenType t = r.next();
        if (t == QXmlStreamReader::Invalid)
            break;
        if (t == QXmlStreamReader::EndElement && inQuiz)
            return true; // the end of <quiz>: whatever follows is not read
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (!inQuiz) {
            if (xml.name() != u"quiz") {
                r.fail(QStringLiteral("это не Moodle XML: корневой элемент <%1>, а не <quiz>").arg(xml.name()));
                break;
            }
            inQuiz = true;
            continue;
        }
        if (xml.name() != u"question") {
            r.skipElement();
            continue;
        }
        const QString type = xml.attributes().value(QLatin1String("type")).toString();
        if (type == QLatin1String("category")) {
            r.skipElement();
            continue;
        }
        readQuestion(r, type, ++number, sink);
    }
    error = r.error();
    return false;
}

bool WriteMoodleXml(QIODevice& device, const QList<TForeignQuestion>& questions)
{
    QXmlStreamWriter w(&device);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("quiz"));
    for (const TForeignQuestion& q : questions)
        writeQuestion(w, q);
    w.writeEndElement();
    w.writeEndDocument();
    return !w.hasError();
}
