// Imports a GIFT file of 10 000 questions and a Moodle XML file of 10 000 questions with 1 000 embedded pictures,
// and sets the XML time beside the floor of just parsing the same file (xmllint --noout). Then the memory that
// text banks of the largest size read take, each imported by a process of its own.
// Run by hand: build/benchmarks/question_import_benchmark

#include "BenchmarkSupport.h"
#include "QuestionImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

constexpr int kQuestions = 10000;
constexpr int kPictures = 1000;
constexpr int kPictureBytes = 24 * 1024;

QByteArray giftBank()
{
    QString out = QStringLiteral("// Банк для замера\n$CATEGORY: $course$/top/Замер\n\n");
    for (int i = 0; i < kQuestions; ++i) {
        switch (i % 4) {
        case 0:
            out += QStringLiteral("::Вопрос %1::Какой из вариантов верен для случая %1? {\n  =Верный вариант %1#Да\n"
                                  "  ~Неверный вариант А#Нет\n  ~Неверный вариант Б\n  ~Неверный вариант В\n}\n\n")
                       .arg(i);
            break;
        case 1:
            out += QStringLiteral("::Вопрос %1::Отметьте верные утверждения о предмете %1 {\n  ~%50%Первое верное\n"
                                  "  ~%50%Второе верное\n  ~%-100%Неверное\n  ~Лишнее\n}\n\n")
                       .arg(i);
            break;
        case 2:
            out += QStringLiteral("::Вопрос %1::Назовите столицу страны номер %1 {=Москва =город Москва}\n\n").arg(i);
            break;
        default:
            out += QStringLiteral("::Вопрос %1::Утверждение номер %1 верно\\: 2 \\= 2 {T}\n\n").arg(i);
        }
    }
    return out.toUtf8();
}

QByteArray moodleBank()
{
    QByteArray picture(kPictureBytes, Qt::Uninitialized);
    for (char& c : picture)
        c = char(QRandomGenerator::global()->bounded(256));
    const QByteArray base64 = picture.toBase64();
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
                     "<question type=\"category\"><category><text>$course$/top/Замер</text></category></question>\n";
    for (int i = 0; i < kQuestions; ++i) {
        const QByteArray n = QByteArray::number(i);
        const bool single = i % 2 == 0;
        out += "<question type=\"multichoice\">\n<name><text>Вопрос " + n +
               "</text></name>\n"
               "<questiontext format=\"html\"><text><![CDATA[<p>Какой из вариантов <b>верен</b> для случая " +
               n + "?</p>";
        if (i % (kQuestions / kPictures) == 0)
            out += "<p><img src=\"@@PLUGINFILE@@/pic" + n + ".png\"></p>]]></text>\n<file name=\"pic" + n +
                   ".png\" path=\"/\" encoding=\"base64\">" + base64 + "</file>\n";
        else
            out += "]]></text>\n";
        out += "</questiontext>\n<generalfeedback format=\"html\"><text></text></generalfeedback>\n"
               "<defaultgrade>2.0000000</defaultgrade>\n<penalty>0.3333333</penalty>\n<hidden>0</hidden>\n";
        out += single ? "<single>true</single>\n" : "<single>false</single>\n";
        out += "<shuffleanswers>true</shuffleanswers>\n<answernumbering>abc</answernumbering>\n";
        const char* fractions[] = {single ? "100" : "50", single ? "0" : "50", single ? "0" : "-100", "0"};
        for (int a = 0; a < 4; ++a)
            out += QByteArray("<answer fraction=\"") + fractions[a] +
                   "\" format=\"html\">\n<text><![CDATA[<p>Вариант ответа " + QByteArray::number(a) + " к вопросу " +
                   n + "</p>]]></text>\n<feedback format=\"html\"><text>Отзыв</text></feedback>\n</answer>\n";
        out += "</question>\n";
    }
    return out + "</quiz>\n";
}

double importMs(const QString& path, const QString& root, int& questions)
{
    int run = 0;
    return BestOfMs(5, [&] {
        // Each run writes its pictures into a folder of its own, as a fresh import would.
        const QString folder = root + QStringLiteral("/run%1").arg(run++);
        QDir().mkpath(folder);
        TTest test;
        TImportReport report;
        if (!ImportQuestions(path, TQuestionFormat::Auto, folder, test, report))
            std::fprintf(stderr, "import failed: %s\n", qPrintable(report.Error));
        questions = int(test.Questions.size());
    });
}

// Qt's stream reader alone over the file: the floor of any import built on it.
double streamReaderMs(const QString& path)
{
    return BestOfMs(5, [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(&f);
        while (!xml.atEnd())
            xml.readNext();
    });
}

// Text banks of the largest size read, of what costs the most per byte.
QList<std::pair<const char*, QByteArray>> largestBanks()
{
    const auto bank = [](const QByteArray& head, const QByteArray& unit, const QByteArray& tail) -> QByteArray {
        return head + unit.repeated((MaxTextBankBytes - head.size() - tail.size()) / unit.size()) + tail;
    };
    return {
        {"GIFT, one question of the shortest answers", bank("Q{", "~a", "=b}\n")},
        {"GIFT, answer blocks on lines of their own", bank("", "Q{}\n", "")},
        {"GIFT, answer blocks apart", bank("", "Q{}\n\n", "")},
        {"GIFT, ordinary questions", bank("", "::Вопрос::Какой вариант верен? {=Верный ~Неверный ~Другой}\n\n", "")},
        {"Aiken, one question of the shortest options", bank("Q?\n", "A. x\n", "ANSWER: A\n")},
        {"Aiken, options outside questions", bank("", "A. x\n", "Где?\nA. Здесь\nB. Там\nANSWER: A\n")},
    };
}

// In the child process: imports the file and prints the growth of the resident memory in KiB.
int measureImport(const QString& path, const QString& folder)
{
    const long before = CurrentRssKiB();
    TTest test;
    TImportReport report;
    const bool ok = ImportQuestions(path, TQuestionFormat::Auto, folder, test, report);
    std::printf("%ld %d %d\n", PeakRssKiB() - before, ok ? report.Read : -1, int(test.Questions.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--memory") {
        QCoreApplication app(argc, argv);
        return measureImport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    PinToCoresWhenAsked(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString gift = dir.filePath(QStringLiteral("bank.gift"));
    const QString xml = dir.filePath(QStringLiteral("bank.xml"));
    for (const auto& [path, bytes] : {std::pair{gift, giftBank()}, std::pair{xml, moodleBank()}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    int giftQuestions = 0;
    int xmlQuestions = 0;
    const double giftMs = importMs(gift, dir.filePath(QStringLiteral("gift")), giftQuestions);
    const double xmlMs = importMs(xml, dir.filePath(QStringLiteral("xml")), xmlQuestions);
    const double readerMs = streamReaderMs(xml);
    const double floorMs = BestCommandMs(5, QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml});

    std::printf("GIFT:       %d questions, %.1f MB, import %.1f ms\n", giftQuestions,
                QFileInfo(gift).size() / 1048576.0, giftMs);
    std::printf("Moodle XML: %d questions, %d pictures, %.1f MB, import %.1f ms\n", xmlQuestions, kPictures,
                QFileInfo(xml).size() / 1048576.0, xmlMs);
    std::printf("xmllint --noout of the same XML: %.1f ms; ratio %.2f (goal <= 3)\n", floorMs, xmlMs / floorMs);
    std::printf("QXmlStreamReader alone over the same XML: %.1f ms\n", readerMs);
    std::printf("peak memory %ld KiB\n", PeakRssKiB());

    for (const auto& [name, bytes] : largestBanks()) {
        const QString path = dir.filePath(QStringLiteral("largest.txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
        f.close();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), path, dir.path()});
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        const double mib = figures.value(0).toLong() / 1024.0;
        std::printf("%s: %.1f MB file, %.0f MiB resident while imported (%.1f times the file), %s questions read, "
                    "%s imported\n",
                    name, bytes.size() / 1048576.0, mib, mib * 1048576.0 / bytes.size(), figures.value(1).constData(),
                    figures.value(2).constData());
    }
    return 0;
}
