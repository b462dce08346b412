// The merge window's look at its default size: the catalogue's picture of a test, every caption whole.

#include "MergeFormUnit.h"
#include "TestPictures.h"

#include "ExportQuestsFormUnit.h"
#include "MergeFixture.h"
#include "ModalDriver.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

using namespace editor;

namespace {

class MergeLookTest : public MergeFixture
{
protected:
    // Prepares three installed tests and a shown merge window over them, which is what the checks
    // of pictures and captions look at.
    void SetUp() override
    {
        MergeFixture::SetUp();
        // A fatal failure inside the base SetUp returns from that function only, so it is checked
        // here before anything is installed.
        ASSERT_FALSE(HasFatalFailure());
        // The sample tests' captions: the third wraps.
        install(QStringLiteral("geography.tst"), QStringLiteral("География России"), QStringLiteral("A"), 2);
        install(QStringLiteral("informatics.tst"), QStringLiteral("Основы информатики"), QStringLiteral("B"), 2);
        install(QStringLiteral("triangles.tst"), QStringLiteral("Геометрия: треугольники"), QStringLiteral("C"), 2);
        m_window = std::make_unique<TfMerge>(nullptr, m_rows, catalogueFolder(), TNewTestAsker());
        m_window->show();
        // Lets the pending show and layout events run, so that sizes and item positions are final
        // before they are measured.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The window goes before the fixture it was built on, whose rows and catalogue folder it
        // was given.
        m_window.reset();
        MergeFixture::TearDown();
    }

    QListWidget* tests() const { return m_window->findChild<QListWidget*>(QStringLiteral("lvTests")); }

    // Draws an icon at 48 by 48 in one fixed pixel format, so that comparing two images compares
    // pixels and not the way they are stored.
    static QImage image(const QIcon& icon)
    {
        return icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // Where the list's delegate draws the caption of a row beside its picture.
    static QRect textRoom(QListWidget* list, const QListWidgetItem* item)
    {
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(item);
        option.font = list->font();
        option.fontMetrics = list->fontMetrics();
        option.text = item->text();
        option.icon = item->icon();
        option.decorationSize = list->iconSize();
        option.decorationPosition = QStyleOptionViewItem::Left;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.features =
            QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText;
        // Asks the style itself for the text area, so the margins and the space of the picture are
        // those really used in drawing.
        return list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
    }

    // Every label, the wait panel too though hidden, and every test's caption beside its picture.
    static void expectCaptionsWhole(TfMerge& window)
    {
        const QList<QLabel*> labels = window.findChildren<QLabel*>();
        // The count guards the search: if a label were renamed or lost, the loop below would
        // otherwise just check fewer.
        ASSERT_EQ(labels.size(), 4);
        for (const QLabel* label : labels)
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << label->text().toStdString();

        auto* list = window.findChild<QListWidget*>(QStringLiteral("lvTests"));
        const QRect viewport = list->viewport()->rect();
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem* item = list->item(i);
            const QString caption = item->text();
            EXPECT_TRUE(viewport.contains(list->visualItemRect(item))) << caption.toStdString();
            const QRect room = textRoom(list, item);
            // Lays the caption out with word wrap in the given room. A caption needing more lines
            // than fit gives a rectangle taller than the room, and the check below fails.
            const QRect text = list->fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, caption);
            EXPECT_TRUE(room.contains(text)) << caption.toStdString();
            // No word broken across lines.
            for (const QString& word : caption.split(u' '))
                EXPECT_LE(list->fontMetrics().horizontalAdvance(word), room.width()) << word.toStdString();
        }
    }

    std::unique_ptr<TfMerge> m_window;
};

TEST_F(MergeLookTest, TheTestsBearTheCataloguesPicture)
{
    const QImage catalogue = image(QIcon(TestIcon()));
    ASSERT_EQ(tests()->iconSize(), QSize(48, 48));
    for (int i = 0; i < tests()->count(); ++i)
        EXPECT_TRUE(image(tests()->item(i)->icon()) == catalogue) << i;

    // A test node of the tree: the same picture, drawn small.
    tests()->item(0)->setSelected(true);
    // Inserting opens the question choice as a modal window, so the step that selects one question
    // and confirms is set up before the click.
    OnModal<TfExportQuests>([](TfExportQuests* choice) {
        Control<QListWidget>(choice, "lvQuestions")->item(0)->setSelected(true);
        choice->btnOkClick();
    });
    m_window->btnInsertClick();
    auto* tree = m_window->findChild<QTreeWidget*>(QStringLiteral("tvResultTest"));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // The picture is taken from the node's icon at the full 48 by 48, so the smaller size the tree
    // draws it at does not affect the comparison.
    EXPECT_TRUE(image(tree->topLevelItem(0)->icon(0)) == catalogue);
}

TEST_F(MergeLookTest, EveryCaptionIsWholeAtTheDefaultSize)
{
    EXPECT_EQ(m_window->size(), QSize(434, 316));
    expectCaptionsWhole(*m_window);
}

TEST_F(MergeLookTest, ABiggerFontWidensTheWindowRatherThanCuttingItsCaptions)
{
    // The window from SetUp was laid out with the ordinary font, so it is dropped and a new one is
    // built after the font has changed.
    m_window.reset();
    const QFont font = QApplication::font();
    QFont bigger = font;
    bigger.setPointSizeF(font.pointSizeF() * 1.25);
    QApplication::setFont(bigger);
    // Puts the application's font back on any way out of the test. It is declared before the
    // window, so the window is destroyed first and the font changes back after it.
    struct Restore
    {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{font};
    TfMerge window(nullptr, m_rows, catalogueFolder(), TNewTestAsker());
    window.show();
    QCoreApplication::processEvents();
    // At a font 1.25 times as large the width must grow beyond the default 434, while the height
    // may stay at 316 or grow.
    EXPECT_GT(window.width(), 434);
    EXPECT_GE(window.height(), 316);
    expectCaptionsWhole(window);
}

} // namespace
