// The statistics viewer over a temporary program folder: scripted boxes and file dialogs, the printer sent
// to a PDF file, and one group of tests with real boxes and real keys.
#include "StatistFormUnit.h"

#include "FileDialog.h"
#include "HelpWindow.h"
#include "InstallSettings.h"
#include "MessageBox.h"
#include "Options.h"
#include "StatisticTableModel.h"
#include "StatisticText.h"
#include "Statistics.h"
#include "StatisticsCsv.h"
#include "VelmApplication.h"
#include "VelmError.h"

#include "AllocationPeak.h"
#include "ModalDriver.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>

using editor::TfStatistic;

namespace {

const AnsiString kFile = "Statistic.dat";
const QString kCsvSemicolonFilter = QStringLiteral("Таблица CSV, разделитель «;» (*.csv)");
const QString kCsvCommaFilter = QStringLiteral("Таблица CSV, разделитель «,» (*.csv)");

TSingleRecord record(const char* name, const char* group, const char* test, const char* started, const char* elapsed,
                     const char* count, const char* score, bool interrupted = false)
{
    return {interrupted, Cp(name), Cp(group), Cp(test), Cp(started), Cp(elapsed), Cp(count), Cp(score)};
}

// The three runs of tests/data/statistics/three-records.txt.
TStatistic threeRuns()
{
    return {
        record("Иванов Иван Иванович", "ПИ-21", "Основы информатики", "19.12.2004 15:30:00", "3 мин. 7 сек.", "10",
               "437 из 500"),
        record("Петрова Анна", "ПИ-22", "Геометрия", "20.12.2004 9:05:00", "0 мин. 45 сек.", "4", "0 из 500", true),
        record("Сидоров Пётр", "ПИ-21", "Тест \"Химия\", часть 1", "21.12.2004", "12 мин. 0 сек.", "25", "500 из 500"),
    };
}

QStringList texts(std::initializer_list<const char*> utf8)
{
    QStringList list;
    for (const char* text : utf8)
        list << QString::fromUtf8(text);
    return list;
}

QByteArray masked(QByteArray bytes)
{
    for (char& c : bytes)
        c = static_cast<char>(c ^ Install::StatisticsMask);
    return bytes;
}

// Lines of a PDF as pdftotext reads them, blank ones left out, and the number of pages.
QStringList pdfLines(const QString& pdf, int* pages = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    if (pages)
        *pages = int(text.count(QLatin1Char('\f')));
    QStringList lines;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\n\f]"))))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// The lines a text holds, blank ones left out.
QStringList nonEmptyLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// The leftmost and rightmost pixel columns of a header's viewport, within a section's part in view, that
// hold the dark pixels of a title; -1 for none.
std::pair<int, int> titleInk(QHeaderView* header, int section)
{
    const QImage image = header->viewport()->grab().toImage();
    const int from = std::max(0, header->sectionViewportPosition(section));
    const int to =
        std::min(int(image.width()), header->sectionViewportPosition(section) + header->sectionSize(section));
    std::pair<int, int> ink{-1, -1};
    for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                if (ink.first < 0)
                    ink.first = x;
                ink.second = x;
                break;
            }
    return ink;
}

// Fields of a CSV text by RFC 4180.
QList<QStringList> parseCsv(const QString& text, QChar separator = u',')
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

class StatisticViewerTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        GlobalOptions.StatisticsFile = kFile;
        FileDialogScript::begin();
        HelpScript::begin();
        m_viewer = std::make_unique<TfStatistic>();
    }

    void TearDown() override
    {
        m_viewer.reset();
        qunsetenv("VELM_PRINT_TO_PDF");
        HelpScript::end();
        FileDialogScript::end();
        ProgramFolderTest::TearDown();
    }

    QString statisticsPath() const { return pathInProgramFolder(QStringLiteral("Statistic.dat")); }

    void store(const TStatistic& records)
    {
        for (const TSingleRecord& r : records)
            AppendStatistic(kFile, r);
    }

    template <class T>
    T* control(const char* name) const
    {
        auto* found = m_viewer->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    const editor::StatisticTableModel& table() const { return m_viewer->Table(); }

    // The table as the viewer shows it, row 0 the titles.
    QList<QStringList> shownRows() const
    {
        QList<QStringList> rows;
        for (int row = 0; row <= table().rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < editor::StatisticColumnCount; ++column)
                cells << table().Cell(row, column);
            rows << cells;
        }
        return rows;
    }

    QList<int> columnWidths() const
    {
        auto* grid = control<QTableView>("sgStatistc");
        QList<int> widths{grid->verticalHeader()->width()};
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            widths << grid->horizontalHeader()->sectionSize(c);
        return widths;
    }

    QString saveAs(const QString& name, const QString& filter = QStringLiteral("Текстовые файлы (*.txt)"))
    {
        const QString path = pathInProgramFolder(name);
        FileDialogScript::answer(path, filter);
        click("btnSaveAs");
        return path;
    }

    QString printToPdf()
    {
        const QString pdf = pathInProgramFolder(QStringLiteral("print.pdf"));
        qputenv("VELM_PRINT_TO_PDF", pdf.toLocal8Bit());
        return pdf;
    }

    std::unique_ptr<TfStatistic> m_viewer;
};

const QStringList kTitles = {
    QStringLiteral("№"),
    QStringLiteral("ФИО"),
    QStringLiteral("Группа"),
    QStringLiteral("Тест"),
    QStringLiteral("Оценка"),
    QStringLiteral("Дата и время"),
    QStringLiteral("Количество вопросов"),
    QStringLiteral("Затраченное время"),
};

} // namespace

TEST_F(StatisticViewerTest, WithoutAFileShowsTitlesAndOneEmptyRowPrintsNothingSavesOneEmptyBlock)
{
    m_viewer->FillStatistic();
    EXPECT_TRUE(MessageScript::shown().isEmpty());
    const auto rows = shownRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], kTitles);
    EXPECT_EQ(rows[1], QStringList(8, QString()));
    auto* grid = control<QTableView>("sgStatistc");
    for (int c = 1; c < 8; ++c)
        EXPECT_EQ(grid->model()->headerData(c - 1, Qt::Horizontal).toString(), kTitles[c]);

    const QString pdf = printToPdf();
    click("btnPrint");
    EXPECT_TRUE(MessageScript::shown().isEmpty()) << "print asks nothing";
    EXPECT_FALSE(QFileInfo::exists(pdf));

    const QString saved = saveAs(QStringLiteral("empty.txt"));
    EXPECT_EQ(ReadFileBytes(saved), Cp("Номер записи - \r\nФИО тестируемого - \r\nГруппа - \r\nНазвание теста - \r\n"
                                       "Оценка - \r\nДата и время прохождения - \r\nЧисло вопросов - \r\n"
                                       "Затрачено времени - \r\n\r\n"));
    EXPECT_FALSE(QFileInfo::exists(statisticsPath())) << "looking creates no file";
}

TEST_F(StatisticViewerTest, ThreeRecordsFillRowsInTheTablesOrderAndSaveTheExpectedText)
{
    store(threeRuns());
    m_viewer->FillStatistic();
    const auto rows = shownRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1], texts({"1", "Иванов Иван Иванович", "ПИ-21", "Основы информатики", "437 из 500",
                              "19.12.2004 15:30:00", "10", "3 мин. 7 сек."}));
    EXPECT_EQ(rows[2][0], QStringLiteral("2"));
    EXPECT_EQ(rows[2][6], QStringLiteral("4 (тест был прерван)"));
    EXPECT_EQ(rows[3][0], QStringLiteral("3"));
    EXPECT_EQ(rows[3][6], QStringLiteral("25"));
    auto* grid = control<QTableView>("sgStatistc");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));

    const QString saved = saveAs(QStringLiteral("stat.txt"));
    const QByteArray expected = ReadFileBytes(TestDataPath(QStringLiteral("statistics/three-records.txt")));
    ASSERT_EQ(expected.count("\r\n"), 27);
    EXPECT_EQ(ReadFileBytes(saved), expected);

    const auto asked = FileDialogScript::asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, FileDialogScript::Kind::Save);
    EXPECT_EQ(asked[0].owner, m_viewer.get());
    EXPECT_EQ(asked[0].title, QStringLiteral("Укажите имя файла для сохранения"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*);;Таблица CSV, разделитель «;» "
                                              "(*.csv);;Таблица CSV, разделитель «,» (*.csv)"));
    EXPECT_EQ(asked[0].startFolder, QDir::homePath());
}

TEST_F(StatisticViewerTest, SavingOverAFileReplacesItWholeAndCancelWritesNothing)
{
    store(threeRuns());
    m_viewer->FillStatistic();
    const QString path = pathInProgramFolder(QStringLiteral("stat.txt"));
    WriteFileBytes(path, QByteArray(100000, 'x'));
    FileDialogScript::cancel();
    click("btnSaveAs");
    EXPECT_EQ(ReadFileBytes(path).size(), 100000);
    saveAs(QStringLiteral("stat.txt"));
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(TestDataPath(QStringLiteral("statistics/three-records.txt"))));
    EXPECT_EQ(QDir(programFolder()).entryList(QDir::Files).size(), 2) << "no temporary file left";
}

TEST_F(StatisticViewerTest, AFailedSaveReachesTheErrorHandlerNamingTheFile)
{
    store(threeRuns());
    m_viewer->FillStatistic();
    QStringList reported;
    auto* app = static_cast<TVelmApplication*>(QCoreApplication::instance());
    app->SetExceptionHandler([&](const QString& message) { reported << message; });
    const QString path = pathInProgramFolder(QStringLiteral("no/such/folder/stat.txt"));
    FileDialogScript::answer(path);
    click("btnSaveAs");
    app->SetExceptionHandler({});
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(path)) << reported[0].toStdString();
}

// What a Russian teacher's spreadsheet opens with a double-click: a byte-order mark, the viewer's titles in its
// order, the semicolon unless the comma is chosen; a .csv name under another filter takes the semicolon.
TEST_F(StatisticViewerTest, CsvIsTheViewersTableAndReadsBack)
{
    TStatistic runs = threeRuns();
    store(runs);
    m_viewer->FillStatistic();
    const struct
    {
        QString filter;
        const char* name;
        char separator;
    } cases[] = {
        {kCsvSemicolonFilter, "a.csv", ';'},
        {kCsvCommaFilter, "b.csv", ','},
        {QStringLiteral("Все файлы (*.*)"), "c.CSV", ';'},
    };
    for (const auto& c : cases) {
        const QString saved = saveAs(QString::fromLatin1(c.name), c.filter);
        const QByteArray bytes = ReadFileBytes(saved);
        EXPECT_EQ(bytes, StatisticsCsv(table().Records(), {TCsvStyle::Viewer, c.separator})) << c.name;
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << c.name;
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(bytes.mid(3)), QChar::fromLatin1(c.separator));
        ASSERT_EQ(rows.size(), 4) << c.name;
        // The titles and every row as the table shows them.
        for (int row = 0; row < 4; ++row) {
            QStringList shown;
            for (int column = 0; column < 8; ++column)
                shown << table().Cell(row, column);
            EXPECT_EQ(rows[row], shown) << c.name << " row " << row;
        }
        EXPECT_EQ(rows[3][1], QStringLiteral("Сидоров Пётр")) << c.name;
        EXPECT_EQ(rows[2][6], QStringLiteral("4 (тест был прерван)")) << c.name;
    }
}

TEST_F(StatisticViewerTest, DamagedFileAnsweredOkIsSetAsideAndMadeAnew)
{
    store(threeRuns());
    WriteFileBytes(statisticsPath(), ReadFileBytes(statisticsPath()) + masked(Cp("лишняя строка\r\n")));
    const QByteArray old = ReadFileBytes(statisticsPath());
    MessageScript::answer(MsgOk);
    m_viewer->FillStatistic();

    const auto shown = MessageScript::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, QStringLiteral("Файл статистики поврежден! Пересоздать?! :-("));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Ошибка!"));
    EXPECT_EQ(shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(shown[0].buttons, MsgOk | MsgCancel);
    EXPECT_EQ(shown[0].owner, m_viewer.get());

    const QStringList copies = QDir(programFolder()).entryList({QStringLiteral("Statistic.damaged-*.dat")});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(ReadFileBytes(pathInProgramFolder(copies[0])), old) << "the copy keeps the old bytes";
    EXPECT_TRUE(shown[1].text.contains(pathInProgramFolder(copies[0]))) << shown[1].text.toStdString();
    EXPECT_EQ(shown[1].owner, m_viewer.get());
    EXPECT_EQ(QFileInfo(statisticsPath()).size(), 0);
    EXPECT_EQ(shownRows().size(), 2);
    EXPECT_TRUE(table().Records().isEmpty());
}

TEST_F(StatisticViewerTest, DamagedFileAnsweredCancelShowsTheRecordsBeforeTheDamage)
{
    store(threeRuns());
    const QByteArray good = ReadFileBytes(statisticsPath());
    const QByteArray old = good + masked(Cp("лишняя строка\r\n0\r\nПотерянный\r\n"));
    WriteFileBytes(statisticsPath(), old);
    MessageScript::answer(MsgCancel);
    m_viewer->FillStatistic();
    EXPECT_EQ(MessageScript::shown().size(), 1);
    EXPECT_EQ(ReadFileBytes(statisticsPath()), old);
    EXPECT_EQ(QDir(programFolder()).entryList({QStringLiteral("Statistic.damaged-*")}).size(), 0);
    const auto rows = shownRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3][1], QStringLiteral("Сидоров Пётр"));
}

TEST_F(StatisticViewerTest, AFileThatCannotBeMadeAnewRaisesAndStays)
{
    ASSERT_TRUE(QDir().mkdir(statisticsPath())); // a folder where the file should be
    MessageScript::answer(MsgOk);
    EXPECT_THROW(m_viewer->FillStatistic(), VelmError);
    EXPECT_TRUE(QFileInfo(statisticsPath()).isDir());
}

TEST_F(StatisticViewerTest, ClearLeavesOneEmptyRowKeepsWidthsAndReopensEmpty)
{
    store(threeRuns());
    m_viewer->FillStatistic();
    const QList<int> widths = columnWidths();
    EXPECT_GT(widths[1], 64) << "the long names widen their column";

    MessageScript::answer(MsgNo);
    click("btnClear");
    EXPECT_EQ(table().Records().size(), 3);
    EXPECT_GT(QFileInfo(statisticsPath()).size(), 0);

    MessageScript::answer(MsgYes);
    click("btnClear");
    const auto shown = MessageScript::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].text, QStringLiteral("Будет произведен сброс статистики! Вы уверены?"));
    EXPECT_EQ(shown[1].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(shown[1].icon, MsgIcon::Question);
    EXPECT_EQ(shown[1].buttons, MsgYes | MsgNo);
    EXPECT_EQ(shownRows().size(), 2);
    EXPECT_EQ(shownRows()[1], QStringList(8, QString()));
    EXPECT_EQ(columnWidths(), widths);
    EXPECT_EQ(QFileInfo(statisticsPath()).size(), 0);

    TfStatistic again;
    again.FillStatistic();
    EXPECT_TRUE(again.Table().Records().isEmpty());
    EXPECT_EQ(again.Table().rowCount(), 1);
}

TEST_F(StatisticViewerTest, PrintAsksThenSendsEveryLineToThePrinter)
{
    TStatistic runs;
    for (int i = 0; i < 14; ++i)
        runs << threeRuns();
    store(runs);
    m_viewer->FillStatistic();
    const QString pdf = printToPdf();

    MessageScript::answer(MsgNo);
    click("btnPrint");
    EXPECT_FALSE(QFileInfo::exists(pdf));

    MessageScript::answer(MsgYes);
    click("btnPrint");
    const auto shown = MessageScript::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].text,
              QStringLiteral("Сейчас будет распечатана статистика, отображаемая в таблице! Продолжить?"));
    EXPECT_EQ(shown[1].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(shown[1].icon, MsgIcon::Question);
    EXPECT_EQ(shown[1].buttons, MsgYes | MsgNo);

    const QString text = saveAs(QStringLiteral("same.txt"));
    int pages = 0;
    const QStringList printed = pdfLines(pdf, &pages);
    EXPECT_EQ(printed, nonEmptyLines(FromCp1251(ReadFileBytes(text))));
    EXPECT_EQ(printed.size(), 42 * 8);
    EXPECT_GE(pages, 3) << "378 lines need several pages";
}

TEST_F(StatisticViewerTest, APrintedNameLongerThanThePageLosesNothing)
{
    QString name;
    while (name.size() < 170)
        name += QStringLiteral("Александровская Екатерина Вениаминовна ");
    name = name.left(170);
    ASSERT_FALSE(name.endsWith(u' '));
    TStatistic runs = threeRuns();
    runs[1].FullName = ToCp1251(name);
    store(runs);
    m_viewer->FillStatistic();
    const QString pdf = printToPdf();
    MessageScript::answer(MsgYes);
    click("btnPrint");

    const QStringList printed = pdfLines(pdf);
    const QString line = QStringLiteral("ФИО тестируемого - ") + name;
    // The rows a wrapped line takes: from its start up to the record's next line.
    qsizetype first = -1;
    for (qsizetype i = 0; i < printed.size() && first < 0; ++i)
        if (printed[i].startsWith(QStringLiteral("ФИО тестируемого - Александровская")))
            first = i;
    ASSERT_GE(first, 0) << printed.join(u'\n').toStdString();
    const qsizetype next = printed.indexOf(QStringLiteral("Группа - ПИ-22"), first);
    ASSERT_GT(next, first + 1) << "a 170-character name takes more than one row";
    EXPECT_EQ(printed.mid(first, next - first).join(u' '), line);
    EXPECT_EQ(printed.size(), 3 * 8 + (next - first - 1));
}

// A title centred in a column wider than the view sat out of sight: it stands at the column's start.
TEST_F(StatisticViewerTest, AVeryWideNameColumnShowsItsTitle)
{
    store(threeRuns());
    m_viewer->FillStatistic();
    m_viewer->show();
    QHeaderView* header = control<QTableView>("sgStatistc")->horizontalHeader();
    header->resizeSection(0, 1500);
    QCoreApplication::processEvents();
    ASSERT_LT(header->viewport()->width(), 1500);
    const int title = QFontMetrics(header->font()).horizontalAdvance(QStringLiteral("ФИО"));
    const auto [left, right] = titleInk(header, 0);
    ASSERT_GE(left, 0) << "no title in view";
    EXPECT_LT(right, header->viewport()->width());
    EXPECT_NEAR(right - left + 1, title, 3) << "the whole title shows";
    EXPECT_LT(left, 10) << "at the column's start";

    // Scrolled to the end, the view shows the column's last part: the title stays at the start of what shows.
    m_viewer->resize(1100, 391);
    auto* grid = control<QTableView>("sgStatistc");
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_LT(header->sectionViewportPosition(0), 0);
    ASSERT_GT(header->sectionViewportPosition(1), 0) << "part of the name column in view";
    const auto [shownLeft, shownRight] = titleInk(header, 0);
    ASSERT_GE(shownLeft, 0) << "no title over the part in view";
    EXPECT_LT(shownRight, header->sectionViewportPosition(1));
    EXPECT_NEAR(shownRight - shownLeft + 1, title, 3);
    EXPECT_LT(shownLeft, 10);
}

// At the window's first size the titles of an empty file are all in view, each whole in its column.
TEST_F(StatisticViewerTest, AtTheFirstSizeEveryTitleIsWholeInView)
{
    m_viewer->FillStatistic();
    m_viewer->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_viewer->size(), QSize(709, 391));
    QHeaderView* header = control<QTableView>("sgStatistc")->horizontalHeader();
    const QFontMetrics metrics(header->font());
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int section = 0; section < header->count(); ++section) {
        const QString& title = kTitles[section + 1];
        EXPECT_GE(header->sectionSize(section) - 2 * margin, metrics.horizontalAdvance(title)) << title.toStdString();
        EXPECT_LE(header->sectionViewportPosition(section) + header->sectionSize(section), header->viewport()->width())
            << title.toStdString() << " runs out of view";
    }
    const int last = header->count() - 1;
    const auto [left, right] = titleInk(header, last);
    ASSERT_GE(left, 0);
    EXPECT_NEAR(right - left + 1, metrics.horizontalAdvance(kTitles.last()), 3) << "the last title shows whole";
}

// A theme may give the titles a font of their own: the columns fit the titles as that font draws them.
TEST_F(StatisticViewerTest, TitlesInAFontOfTheirOwnFitTheirColumns)
{
    store(threeRuns());
    QHeaderView* header = control<QTableView>("sgStatistc")->horizontalHeader();
    QFont font = header->font();
    font.setPointSize(font.pointSize() * 2);
    font.setBold(true);
    header->setFont(font);
    m_viewer->FillStatistic();
    const QFontMetrics metrics(font);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int section = 0; section < header->count(); ++section) {
        const QString& title = kTitles[section + 1];
        EXPECT_GE(header->sectionSize(section) - 2 * margin, metrics.horizontalAdvance(title)) << title.toStdString();
    }
}

TEST_F(StatisticViewerTest, KeysCloseAndAskForHelp)
{
    const struct
    {
        Qt::Key key;
        bool closes;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, true}, {Qt::Key_F1, false}};
    for (const auto& c : cases) {
        TfStatistic viewer;
        viewer.FillStatistic();
        viewer.show();
        QTest::keyClick(viewer.findChild<QTableView*>(QStringLiteral("sgStatistc")), c.key);
        EXPECT_EQ(viewer.isVisible(), !c.closes) << c.key;
        if (c.closes) {
            EXPECT_EQ(viewer.result(), QDialog::Accepted);
        }
    }
    EXPECT_EQ(HelpScript::topics(), QStringList{QStringLiteral("60")});

    // Enter in the help window it opened is the help window's.
    TfStatistic viewer;
    viewer.show();
    QApplication::setActiveWindow(&viewer);
    QTest::keyClick(&viewer, Qt::Key_F1);
    auto* help = viewer.findChild<QWidget*>(QStringLiteral("HelpWindow"));
    ASSERT_NE(help, nullptr);
    QApplication::setActiveWindow(help);
    help->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(VELM_INSTALL_DIR "/help/60.html")));
}

TEST_F(StatisticViewerTest, SizeStartsAt709By391AndStopsAt652By269)
{
    m_viewer->show();
    EXPECT_EQ(m_viewer->size(), QSize(709, 391));
    m_viewer->resize(300, 100);
    EXPECT_EQ(m_viewer->size(), QSize(652, 269));
    m_viewer->resize(800, 200);
    EXPECT_EQ(m_viewer->size(), QSize(800, 269));
}

TEST_F(StatisticViewerTest, EntryOperationShowsTheViewerModally)
{
    store(threeRuns());
    QWidget owner;
    int rows = -1;
    bool owned = false;
    OnModal<TfStatistic>([&](TfStatistic* viewer) {
        rows = viewer->Table().rowCount();
        owned = viewer->parentWidget() == &owner;
        QTest::keyClick(viewer, Qt::Key_Escape);
    });
    editor::ShowStatisticViewer(&owner);
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(owned);
    EXPECT_EQ(owner.findChild<TfStatistic*>(), nullptr) << "destroyed when closed";
}

// A kiosk appends in a loop while the teacher clears: every clear leaves a sound file, and the records
// appended after the last clear are all there.
TEST_F(StatisticViewerTest, ClearingWhileAKioskAppendsLosesNothingAppendedAfterIt)
{
    constexpr int kCount = 3000;
    const QString go = pathInProgramFolder(QStringLiteral("go"));
    QProcess appender;
    appender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    appender.start(QStringLiteral(VELM_STATISTICS_APPENDER),
                   {programFolder(), QStringLiteral("A"), QString::number(kCount), go});
    ASSERT_TRUE(appender.waitForStarted());
    m_viewer->FillStatistic();
    WriteFileBytes(go, {});
    int clears = 0;
    // Clears until the kiosk is half-way, then lets it finish.
    for (bool halfWay = false; !halfWay;) {
        TStatistic now;
        ReadStatisticStrictly(kFile, now); // raises on a garbled file
        halfWay = !now.isEmpty() && now.last().Score.toInt() >= kCount / 2;
        if (!halfWay) {
            MessageScript::answer(MsgYes);
            click("btnClear");
            ++clears;
        }
        ASSERT_FALSE(appender.state() == QProcess::NotRunning && !halfWay) << "the kiosk ended early";
    }
    ASSERT_TRUE(appender.waitForFinished(60000));
    EXPECT_EQ(appender.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(appender.exitCode(), 0);
    EXPECT_GT(clears, 2);

    TStatistic left;
    ReadStatisticStrictly(kFile, left);
    ASSERT_FALSE(left.isEmpty());
    const int first = left.first().Score.toInt();
    for (qsizetype i = 0; i < left.size(); ++i)
        ASSERT_EQ(left.at(i).Score.toInt(), first + i) << "a record lost or doubled at " << i;
    EXPECT_EQ(left.last().Score.toInt(), kCount - 1);
}

// A power cut left the last record short; the next run's record must show, and the cut one as far as it got.
TEST_F(StatisticViewerTest, ARunAppendedAfterATornRecordShowsWithoutAQuestion)
{
    store(threeRuns());
    const QByteArray whole = ReadFileBytes(statisticsPath());
    WriteFileBytes(statisticsPath(), whole.chopped(20)); // inside the last record's seventh line
    store({record("Кузнецов Олег", "ПИ-23", "Геометрия", "22.12.2004 10:00:00", "5 мин. 1 сек.", "20", "333 из 500")});
    m_viewer->FillStatistic();
    EXPECT_TRUE(MessageScript::shown().isEmpty());
    const auto rows = shownRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[3][1], QStringLiteral("Сидоров Пётр"));
    EXPECT_EQ(rows[3][4], QString()) << "the cut record lacks its score";
    EXPECT_EQ(rows[4], texts({"4", "Кузнецов Олег", "ПИ-23", "Геометрия", "333 из 500", "22.12.2004 10:00:00", "20",
                              "5 мин. 1 сек."}));
}

TEST_F(StatisticViewerTest, DamagedFileAnsweredCancelShowsTheRecordsAfterTheDamageToo)
{
    store(threeRuns());
    WriteFileBytes(statisticsPath(), ReadFileBytes(statisticsPath()) +
                                         masked(Cp("лишняя строка\r\n0\r\nА\r\nБ\r\nВ\r\nГ\r\nД\r\nЕ\r\n")));
    store({record("Кузнецов Олег", "ПИ-23", "Геометрия", "22.12.2004 10:00:00", "5 мин. 1 сек.", "20", "333 из 500")});
    MessageScript::answer(MsgCancel);
    m_viewer->FillStatistic();
    const auto shown = MessageScript::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Файл статистики поврежден! Пересоздать?! :-("));
    const auto rows = shownRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[3][1], QStringLiteral("Сидоров Пётр"));
    EXPECT_EQ(rows[4][1], QStringLiteral("Кузнецов Олег"));
    EXPECT_EQ(rows[4][4], QStringLiteral("333 из 500"));
}

// The teacher saw three runs; a kiosk added a fourth before "Очистить": that one was never seen and stays.
TEST_F(StatisticViewerTest, ClearTakesOnlyTheShownRecordsAndKeepsOnesAppendedMeanwhile)
{
    store(threeRuns());
    m_viewer->FillStatistic();
    const TSingleRecord late =
        record("Кузнецов Олег", "ПИ-23", "Геометрия", "22.12.2004 10:00:00", "5 мин. 1 сек.", "20", "333 из 500");
    store({late});
    MessageScript::answer(MsgYes);
    click("btnClear");
    EXPECT_EQ(shownRows().size(), 2);
    EXPECT_TRUE(table().Records().isEmpty());

    TfStatistic again;
    again.FillStatistic();
    EXPECT_EQ(again.Table().Records(), TStatistic{late});

    // Nothing shown now: a second clear takes nothing.
    MessageScript::answer(MsgYes);
    click("btnClear");
    TStatistic left;
    ReadStatistic(kFile, left);
    EXPECT_EQ(left, TStatistic{late});
}

// The file cleared by someone else and filled again is not what the table shows: the clear refuses.
TEST_F(StatisticViewerTest, ClearOfAFileMadeAnewMeanwhileTakesNothingAndSaysSo)
{
    store(threeRuns());
    m_viewer->FillStatistic();
    ClearStatistic(kFile);
    const TStatistic others = threeRuns().mid(1);
    store(others);
    QStringList reported;
    auto* app = static_cast<TVelmApplication*>(QCoreApplication::instance());
    app->SetExceptionHandler([&](const QString& message) { reported << message; });
    MessageScript::answer(MsgYes);
    click("btnClear");
    app->SetExceptionHandler({});
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(statisticsPath())) << reported[0].toStdString();
    TStatistic left;
    ReadStatistic(kFile, left);
    EXPECT_EQ(left.size(), 2);
}

namespace {

// Stored bytes of count records as a lab fills the file, every name in them different.
QByteArray labRecords(int count)
{
    QByteArray plain;
    for (int i = 0; i < count; ++i)
        plain += Cp("0\r\nФамилия") + QByteArray::number(i) + Cp(" Имя Отчество\r\nПИ-") + QByteArray::number(i % 30) +
                 Cp("\r\nТест по основам информатики\r\n19.12.2004 15:30:00\r\n12 мин. 7 сек.\r\n25\r\n") +
                 QByteArray::number(i % 501) + Cp(" из 500\r\n");
    return masked(plain);
}

const QString kTooLarge = QStringLiteral(
    "Файл статистики слишком велик, чтобы показать его целиком (показывается не больше 100000 записей и 16 МБ "
    "файла): записей в нем %1, показаны первые %2. Чтобы увидеть следующие, сохраните или распечатайте показанные "
    "записи и очистите их.");

} // namespace

// Any kiosk account can grow the file: the viewer holds the first records only, says so, and clearing them
// leaves the rest for the next look.
TEST_F(StatisticViewerTest, ALargeFileShowsItsFirstRecordsInBoundedMemory)
{
    constexpr qint64 MiB = 1024 * 1024;
    const struct
    {
        const char* name;
        QByteArray stored;
        qint64 records;
        qsizetype shown;
    } cases[] = {
        {"a lab's runs", labRecords(1000).repeated(400), 400000, 100000},
        {"runs of lone CRs", masked(QByteArray("1\r\r\r\r\r\r\r\r").repeated(3000000)), 3000000, 100000},
    };
    for (const auto& c : cases) {
        WriteFileBytes(statisticsPath(), c.stored);
        MessageScript::clearShown();
        AllocationPeak::Reset();
        m_viewer->FillStatistic();
        const qint64 peak = AllocationPeak::Peak();
        if (AllocationPeak::Available()) {
            EXPECT_LT(peak, 80 * MiB) << c.name << ": " << peak / MiB << " MiB for a file of " << c.stored.size() / MiB
                                      << " MiB";
        }
        const auto shown = MessageScript::shown();
        ASSERT_EQ(shown.size(), 1) << c.name;
        EXPECT_EQ(shown[0].text, kTooLarge.arg(c.records).arg(c.shown)) << c.name;
        EXPECT_EQ(shown[0].icon, MsgIcon::Information) << c.name;
        EXPECT_EQ(shown[0].owner, m_viewer.get()) << c.name;
        EXPECT_EQ(table().rowCount(), c.shown) << c.name;
    }

    MessageScript::answer(MsgYes);
    click("btnClear");
    TfStatistic again;
    again.FillStatistic();
    EXPECT_EQ(again.Table().rowCount(), 100000);
    EXPECT_EQ(MessageScript::shown().last().text, kTooLarge.arg(2900000).arg(100000));
}

// Real boxes and real keys: the viewer's own keys must not take the box's Esc or Enter.
class StatisticViewerRealBoxTest : public StatisticViewerTest
{
protected:
    void SetUp() override
    {
        StatisticViewerTest::SetUp();
        MessageScript::end();
        store(threeRuns());
        m_viewer->FillStatistic();
        m_viewer->show();
        QApplication::setActiveWindow(m_viewer.get());
    }
    void TearDown() override
    {
        MessageScript::begin();
        StatisticViewerTest::TearDown();
    }

    // Presses a key in the real box the button brings up; returns the box's text.
    QString pressInBox(const char* buttonName, Qt::Key key)
    {
        QString text;
        OnModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            QTest::keyClick(box, key);
            // A box that did not take the key would block the test for good.
            QTimer::singleShot(3000, box, [box] {
                ADD_FAILURE() << "the box ignored the key";
                if (QAbstractButton* escape = box->escapeButton())
                    escape->click();
            });
        });
        click(buttonName);
        return text;
    }
};

TEST_F(StatisticViewerRealBoxTest, EscInTheClearQuestionLeavesTheRecordsAndTheWindow)
{
    EXPECT_EQ(pressInBox("btnClear", Qt::Key_Escape), QStringLiteral("Будет произведен сброс статистики! Вы уверены?"));
    EXPECT_EQ(table().Records().size(), 3);
    EXPECT_GT(QFileInfo(statisticsPath()).size(), 0);
    EXPECT_TRUE(m_viewer->isVisible()) << "Esc in the box closed the viewer";

    EXPECT_FALSE(pressInBox("btnClear", Qt::Key_Return).isEmpty()); // "Да" is the box's default
    EXPECT_TRUE(table().Records().isEmpty());
    EXPECT_EQ(QFileInfo(statisticsPath()).size(), 0);
    EXPECT_TRUE(m_viewer->isVisible());
}

TEST_F(StatisticViewerRealBoxTest, EscInTheTooLargeNoteLeavesTheFirstRecordsShown)
{
    WriteFileBytes(statisticsPath(), masked(QByteArray("0\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n").repeated(100001)));
    QString text;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        QTest::keyClick(box, Qt::Key_Escape);
        QTimer::singleShot(3000, box, [box] {
            ADD_FAILURE() << "the box ignored the key";
            box->done(0);
        });
    });
    m_viewer->FillStatistic();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Файл статистики слишком велик"))) << text.toStdString();
    EXPECT_TRUE(m_viewer->isVisible()) << "Esc in the box closed the viewer";
    EXPECT_EQ(table().rowCount(), 100000);
}

TEST_F(StatisticViewerRealBoxTest, EscInThePrintQuestionPrintsNothing)
{
    const QString pdf = printToPdf();
    pressInBox("btnPrint", Qt::Key_Escape);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(m_viewer->isVisible());
}
