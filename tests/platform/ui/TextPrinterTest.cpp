#include "TextPrinter.h"
#include "LineSink.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The text of a PDF as pdftotext reads it, one entry per page, blank lines left out.
QList<QStringList> pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast(); // pdftotext ends every page with a form feed
    QList<QStringList> result;
    for (const QString& page : pages) {
        QStringList lines;
        for (const QString& line : page.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        result << lines;
    }
    return result;
}

// How far right pdftotext finds any word, and the page's width, in points.
struct PdfExtent
{
    double pageWidth = 0;
    double rightmost = 0;
    int words = 0;
};

PdfExtent pdfExtent(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    PdfExtent extent;
    const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\""));
    const QRegularExpression word(QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\""));
    if (const auto m = page.match(html); m.hasMatch())
        extent.pageWidth = m.captured(1).toDouble();
    for (auto it = word.globalMatch(html); it.hasNext(); ++extent.words)
        extent.rightmost = std::max(extent.rightmost, it.next().captured(1).toDouble());
    return extent;
}

class TextPrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_pdf = m_dir.filePath(QStringLiteral("out.pdf"));
        qputenv("VELM_PRINT_TO_PDF", m_pdf.toLocal8Bit());
    }
    void TearDown() override { qunsetenv("VELM_PRINT_TO_PDF"); }

    QTemporaryDir m_dir;
    QString m_pdf;
};

} // namespace

TEST_F(TextPrinterTest, EveryLineLandsInOrderAndFullPagesBreak)
{
    QStringList expected;
    int pages = 0;
    {
        TextPrinter printer(QStringLiteral("Статистика"));
        for (int i = 1; i <= 200; ++i) {
            const QString line = QStringLiteral("Строка номер %1 — ФИО тестируемого").arg(i);
            printer.WriteLine(ToCp1251(line));
            if (i % 10 == 0)
                printer.WriteLine({}); // blank lines take their place on the page too
            expected << line;
        }
        printer.Finish();
        pages = printer.PageCount();
    }
    ASSERT_TRUE(QFile::exists(m_pdf));
    const QList<QStringList> got = pdfPages(m_pdf);
    ASSERT_GE(pages, 3) << "220 lines fill more than two pages";
    ASSERT_EQ(got.size(), pages);
    QStringList all;
    for (const QStringList& page : got)
        all << page;
    EXPECT_EQ(all, expected);
    // A page breaks only when it is full: every page but the last holds as many lines as the first.
    const int perPage = int(got.first().size());
    EXPECT_GT(perPage, 20);
    for (int i = 0; i + 1 < got.size(); ++i)
        EXPECT_NEAR(got.at(i).size(), perPage, 1) << "page " << i + 1;
    EXPECT_LE(got.last().size(), perPage);
}

struct LongLine
{
    const char* name;
    QString text;
    QString joiner; // what stands between two rows the line wrapped onto
};

void PrintTo(const LongLine& c, std::ostream* out)
{
    *out << c.name;
}

class TextPrinterLongLineTest : public TextPrinterTest, public ::testing::WithParamInterface<LongLine>
{};

// A line wider than the page goes on in the rows below, within the page, with nothing lost: at the spaces
// where it has them, anywhere in a word longer than a row. The lines around it keep their order.
TEST_P(TextPrinterLongLineTest, WrapsWithinThePageLosingNothing)
{
    const LongLine& c = GetParam();
    {
        TextPrinter printer(QStringLiteral("Статистика"));
        printer.WriteLine(Cp("до"));
        printer.WriteLine(ToCp1251(c.text));
        printer.WriteLine(Cp("после"));
        printer.Finish();
    }
    const QList<QStringList> pages = pdfPages(m_pdf);
    ASSERT_EQ(pages.size(), 1);
    QStringList rows = pages.first();
    ASSERT_GE(rows.size(), 4) << "the long line takes two rows at least";
    EXPECT_EQ(rows.takeFirst(), QStringLiteral("до"));
    EXPECT_EQ(rows.takeLast(), QStringLiteral("после"));
    EXPECT_EQ(rows.join(c.joiner), c.text);
    const PdfExtent extent = pdfExtent(m_pdf);
    EXPECT_GT(extent.words, 2);
    EXPECT_GT(extent.pageWidth, 500);
    EXPECT_LE(extent.rightmost, extent.pageWidth) << "a word runs off the page";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TextPrinterLongLineTest,
    ::testing::Values(
        LongLine{"Words",
                 QStringLiteral("ФИО тестируемого - ") +
                     QStringLiteral("Константинопольский Воскресенский Александр Вениаминович ").repeated(3).trimmed(),
                 QStringLiteral(" ")},
        LongLine{"OneWord", QStringLiteral("ЩШЖ").repeated(60), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextPrinterTest, NothingWrittenMeansNoJob)
{
    TextPrinter printer(QStringLiteral("пусто"));
    printer.Finish();
    EXPECT_EQ(printer.PageCount(), 0);
    EXPECT_FALSE(QFile::exists(m_pdf));
}

TEST_F(TextPrinterTest, AJobLeftUnfinishedIsCancelled)
{
    {
        TextPrinter printer(QStringLiteral("прервано"));
        printer.WriteLine("abc");
    }
    // An aborted PDF job leaves no usable document behind.
    EXPECT_TRUE(!QFile::exists(m_pdf) || pdfPages(m_pdf).isEmpty() || QFile(m_pdf).size() == 0);
}

TEST_F(TextPrinterTest, NoPrinterIsAnErrorNamedForTheUser)
{
    qunsetenv("VELM_PRINT_TO_PDF");
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    TextPrinter printer(QStringLiteral("x"));
    try {
        printer.WriteLine("abc");
        FAIL() << "printed without a printer";
    } catch (const VelmError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("принтер"))) << e.message().toStdString();
    }
}

TEST(TextFileSinkTest, WritesCrLfLinesOnlyAtFinish)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    WriteFileBytes(path, "old");
    TextFileSink sink(path);
    sink.WriteLine(Cp("Номер записи - 1"));
    sink.WriteLine({});
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old")) << "the old file stays until the text is complete";
    sink.Finish();
    EXPECT_EQ(ReadFileBytes(path), Cp("Номер записи - 1\r\n\r\n"));
}
