/*
 * Runs LoadPicture over sound, misnamed and damaged pictures, then checks the size and a few
 * pixels of the result, or the error text after a refusal. Bytes prepared by a test pass through
 * loadBytes, which puts them in the fixture's temporary directory and loads them from there. The
 * damage tests derive families of inputs from one original and hand them to expectSurvives, where
 * a refusal and a picture are both acceptable; plain cuts of a metafile are held to a stricter
 * rule and must be refused. Random bytes come from fixed seeds, so a failing case can be produced
 * again.
 */
#include "PictureLoader.h"
#include "Metafile.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include "TestSupport.h"

namespace {

QString SamplePath(const QString& file)
{
    return TestDataPath(QStringLiteral("pictures/") + file);
}

// 16 x 12: red on the left half, blue on the right, aligned to JPEG's blocks so its colours survive.
QImage TwoColourPicture()
{
    QImage image(16, 12, QImage::Format_RGB32);
    QPainter painter(&image);
    // The two fills together cover columns 0 to 7 and 8 to 15 over the full height; a QImage built
    // from a size starts with uninitialised pixels, so a gap would hold garbage.
    painter.fillRect(0, 0, 8, 12, Qt::red);
    painter.fillRect(8, 0, 8, 12, Qt::blue);
    return image;
}

// The tolerance applies to each colour channel separately, while alpha must be exactly 255
// whatever the tolerance. With tolerance 2, (255, 128, 0) accepts (253, 130, 2) but not (255, 131,
// 0).
bool Near(QColor actual, QColor expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance && actual.alpha() == 255;
}

class PictureLoaderTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the bytes under the name and loads them back.
    bool loadBytes(const QByteArray& bytes, QImage& image, QString* error,
                   const QString& name = QStringLiteral("picture.dat"))
    {
        // Calls that keep the default name share one file, so a loop over many inputs does not
        // fill the directory.
        WriteFileBytes(path(name), bytes);
        return LoadPicture(path(name), image, error);
    }

    QTemporaryDir m_dir;
};

struct RasterCase
{
    const char* format;
    const char* fileName; // an extension that lies about the content
    // Largest difference allowed per channel: 0 for the lossless formats, 40 for JPEG, whose
    // compression shifts colours.
    int tolerance;
};

TEST_F(PictureLoaderTest, RasterPicturesLoadByTheirContentWhateverTheExtension)
{
    const RasterCase cases[] = {
        {"bmp", "picture.jpg", 0},
        {"ico", "picture.png", 0},
        {"jpeg", "picture.bmp", 40},
        {"png", "picture.ico", 0},
    };
    for (const RasterCase& c : cases) {
        SCOPED_TRACE(c.format);
        const QString file = path(QString::fromLatin1(c.fileName));
        // The explicit format overrides the one Qt would otherwise pick from the extension;
        // without it the content would match the name and the case would prove nothing.
        ASSERT_TRUE(TwoColourPicture().save(file, c.format));
        QImage image;
        QString error;
        ASSERT_TRUE(LoadPicture(file, image, &error)) << error.toStdString();
        EXPECT_EQ(image.size(), QSize(16, 12));
        // Columns 1 and 14 lie well away from the seam between columns 7 and 8, where JPEG could
        // blend the two colours.
        EXPECT_TRUE(Near(image.pixelColor(1, 6), Qt::red, c.tolerance));
        EXPECT_TRUE(Near(image.pixelColor(14, 6), Qt::blue, c.tolerance));
        QFile::remove(file);
    }
}

TEST_F(PictureLoaderTest, AnimatedGifGivesItsFirstFrame)
{
    // Two frames of 7 x 5: red, then blue.
    QImage image;
    QString error;
    ASSERT_TRUE(LoadPicture(SamplePath(QStringLiteral("animated.gif")), image, &error)) << error.toStdString();
    EXPECT_EQ(image.size(), QSize(7, 5));
    // The centre pixel tells the frames apart: blue here would mean the second one was returned.
    EXPECT_TRUE(Near(image.pixelColor(3, 2), Qt::red, 0));
}

struct MetafileCase
{
    const char* file;
    QSize size;
    QPoint inside;
    // An invalid colour, as for dib.emf, asks only that the point be opaque.
    QColor colour; // at the point inside
    QPoint margin; // in the margin the header's box leaves around the drawing: transparent
    QRect caption; // where the caption's dark letters are
};

// Alpha is tested along with lightness because a transparent black pixel also has lightness 0 and
// would otherwise count as a letter.
int DarkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    // QRect's bottom() and right() are inclusive, hence <=. The area {10, 85, 80, 16} spans
    // columns 10 to 89 and rows 85 to 100.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y).alpha() > 128 && image.pixelColor(x, y).lightness() < 100;
    return count;
}

TEST_F(PictureLoaderTest, MetafilesAreDrawnAtTheirOwnSize)
{
    // Frames and placeable boxes at 96 pixels per inch; the colours are the shapes' fills. The WMF samples
    // draw the same shapes as their EMF twins, margins included.
    const MetafileCase cases[] = {
        {"sample.emf", {200, 110}, {60, 40}, QColor(255, 0, 0), {5, 40}, {10, 85, 80, 16}},
        {"drawing.emf", {188, 98}, {54, 34}, QColor(255, 128, 0), {2, 30}, {4, 80, 90, 17}},
        {"dib.emf", {100, 100}, {50, 50}, QColor(), {5, 50}, {}},
        {"sample.wmf", {200, 110}, {55, 35}, QColor(0, 255, 0), {5, 40}, {10, 85, 80, 16}},
        {"drawing.wmf", {188, 98}, {52, 27}, QColor(255, 140, 0), {2, 30}, {4, 80, 90, 17}},
    };
    for (const MetafileCase& c : cases) {
        SCOPED_TRACE(c.file);
        QImage image;
        QString error;
        ASSERT_TRUE(LoadPicture(SamplePath(QString::fromLatin1(c.file)), image, &error)) << error.toStdString();
        EXPECT_EQ(image.size(), c.size);
        const QColor inside = image.pixelColor(c.inside);
        if (c.colour.isValid()) {
            EXPECT_TRUE(Near(inside, c.colour, 2)) << inside.name(QColor::HexArgb).toStdString();
        } else {
            EXPECT_EQ(inside.alpha(), 255);
        }
        EXPECT_EQ(image.pixelColor(c.margin).alpha(), 0);
        if (!c.caption.isEmpty()) {
            // At least 31 dark pixels are needed, out of 80 x 16 = 1280 in the sample.emf caption,
            // so the check shows that text was drawn without depending on a font's exact shapes.
            EXPECT_GT(DarkPixels(image, c.caption), 30);
        }
    }
}

TEST_F(PictureLoaderTest, MetafileUnderARasterExtensionIsStillAMetafile)
{
    QImage image;
    QString error;
    ASSERT_TRUE(loadBytes(ReadFileBytes(SamplePath(QStringLiteral("sample.wmf"))), image, &error,
                          QStringLiteral("picture.bmp")))
        << error.toStdString();
    EXPECT_EQ(image.size(), QSize(200, 110));
}

TEST_F(PictureLoaderTest, UnreadableFilesFailWithAReasonNamingTheFile)
{
    const QByteArray sampleWmf = ReadFileBytes(SamplePath(QStringLiteral("sample.wmf")));
    const QByteArray sampleEmf = ReadFileBytes(SamplePath(QStringLiteral("sample.emf")));
    QByteArray noise(1000, '\0');
    QRandomGenerator random(7);
    for (char& byte : noise)
        byte = static_cast<char>(random.bounded(256));
    // QByteArrayLiteral takes its length from the array, not from the first zero, so the cut BMP
    // really is six bytes long with its three zeros included.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"text", QByteArrayLiteral("Это не рисунок\r\n")},
        {"noise", noise},
        {"PNG signature alone", QByteArrayLiteral("\x89PNG\r\n\x1A\n")},
        {"BMP with a cut header", QByteArrayLiteral("BM\x36\x00\x00\x00")},
        {"EMF header alone", sampleEmf.left(88)},
        {"WMF without its placeable header", sampleWmf.mid(22)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image;
        QString error;
        EXPECT_FALSE(loadBytes(c.bytes, image, &error));
        EXPECT_TRUE(error.contains(path(QStringLiteral("picture.dat")))) << error.toStdString();
        EXPECT_TRUE(image.isNull());
    }

    QImage image;
    QString error;
    EXPECT_FALSE(LoadPicture(path(QStringLiteral("missing.bmp")), image, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.bmp")));
    // A directory exists but is no readable file, so it must be refused as well; the image has
    // been through both failed calls when it is checked for null.
    EXPECT_FALSE(LoadPicture(m_dir.path(), image, &error));
    EXPECT_TRUE(image.isNull());
}

TEST_F(PictureLoaderTest, FailureKeepsThePictureAlreadyHeld)
{
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    // The null error pointer also covers callers that want no reason.
    EXPECT_FALSE(loadBytes(QByteArrayLiteral("BM"), image, nullptr));
    EXPECT_EQ(image.size(), QSize(3, 3));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::green));
}

// Damaged copies of every kind of picture: cut at every length, bytes flipped (every byte of the headers,
// then a spread over the rest), random bytes after the header. The loader must answer false with a
// reason or a picture within bounds, and never crash.
class DamagedPictureTest : public PictureLoaderTest
{
protected:
    void SetUp() override
    {
        // The override hides the base version, so the directory check has to be called explicitly.
        PictureLoaderTest::SetUp();
        // Qt's readers report every oddity of the damaged files; the answers are what the test checks.
        QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false\nqt.*=false"));
    }
    // Filter rules are process-wide; left in place, they would silence the tests that run later.
    void TearDown() override { QLoggingCategory::setFilterRules(QString()); }

    void expectSurvives(const QByteArray& bytes, const std::string& what)
    {
        QImage image;
        QString error;
        if (!loadBytes(bytes, image, &error)) {
            EXPECT_FALSE(error.isEmpty()) << what;
            return;
        }
        // Checked before the bounds, because a null image has size 0 and would pass either of
        // them.
        ASSERT_FALSE(image.isNull()) << what;
        // A metafile's header size is capped; a raster picture is bounded by Qt's allocation limit.
        if (DetectMetafile(bytes) != MetafileKind::None)
            EXPECT_LE(std::max(image.width(), image.height()), MaxMetafileSide) << what;
        else
            EXPECT_LE(image.sizeInBytes(), qsizetype(QImageReader::allocationLimit()) * 1024 * 1024) << what;
    }

    void expectCutsSurvive(const QByteArray& original)
    {
        // Stops one byte short of the full size, so the intact original is not among the cuts.
        for (qsizetype length = 0; length < original.size(); ++length)
            expectSurvives(original.left(length), "cut to " + std::to_string(length));
    }

    void expectFlipsAndNoiseSurvive(const QByteArray& original)
    {
        constexpr qsizetype Headers = 128;
        // The floor of 1 keeps the loop moving when the file is under 250 bytes and the division
        // gives 0. For 5000 bytes the step is 20: 128 flips in the headers, then 244 over the
        // rest.
        const qsizetype spread = std::max<qsizetype>(1, original.size() / 250);
        for (qsizetype at = 0; at < original.size(); at += at < Headers ? 1 : spread) {
            QByteArray flipped = original;
            // XOR with 0xFF inverts all eight bits, so the byte is sure to change.
            flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
            expectSurvives(flipped, "byte " + std::to_string(at) + " flipped");
        }
        QRandomGenerator random(20041219);
        const qsizetype keep = std::min<qsizetype>(original.size(), 96);
        for (int round = 0; round < 50; ++round) {
            QByteArray noisy = original.left(keep);
            // The upper bound is exclusive, giving 1 to 1999 random bytes after at most 96
            // original ones.
            const int tail = random.bounded(1, 2000);
            for (int i = 0; i < tail; ++i)
                noisy.append(static_cast<char>(random.bounded(256)));
            expectSurvives(noisy, "random tail " + std::to_string(round));
        }
    }
};

// Where each record of a metafile begins, and the end record that closes it.
struct RecordLayout
{
    qsizetype first;
    // Offset of the 32-bit little-endian size inside a record; RecordStarts needs it to be at most
    // 4.
    int sizeAt;
    // Bytes per unit of that size: EMF counts bytes, WMF counts 16-bit words.
    int sizeUnit;
    QByteArray endRecord;
};

QList<qsizetype> RecordStarts(const QByteArray& bytes, const RecordLayout& layout)
{
    QList<qsizetype> starts;
    // Eight remaining bytes guarantee that the size field can be read at either offset. A closing
    // WMF end record has only six, so its start is not listed.
    for (qsizetype at = layout.first; at + 8 <= bytes.size();) {
        starts.append(at);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + layout.sizeAt);
        // A zero size would keep the walk at the same place for ever.
        if (size == 0)
            break;
        // Widened before multiplying so that a huge size cannot wrap in 32 bits. A WMF size of 3
        // advances 6 bytes.
        at += qsizetype(size) * layout.sizeUnit;
    }
    return starts;
}

class DamagedMetafileTest : public DamagedPictureTest, public ::testing::WithParamInterface<const char*>
{};

TEST_P(DamagedMetafileTest, NeitherCutsNorFlipsNorNoiseCrashTheLoader)
{
    const QString file = QString::fromLatin1(GetParam());
    const QByteArray original = ReadFileBytes(SamplePath(file));
    // An empty sample would leave the cut and flip loops with nothing to do, and the test would
    // pass on hardly any input.
    ASSERT_FALSE(original.isEmpty());
    // An EMF header is itself a record, so its walk starts at 0 and the first closed cut is the
    // end record alone. The WMF walk starts past both headers, so its first closed cut is a file
    // with no drawing records.
    const RecordLayout layout =
        file.endsWith(QStringLiteral(".emf"))
            ? RecordLayout{0, 4, 1, QByteArrayLiteral("\x0E\0\0\0\x14\0\0\0\0\0\0\0\x10\0\0\0\x14\0\0\0")}
            : RecordLayout{40, 0, 2, QByteArrayLiteral("\x03\0\0\0\0\0")};
    // The end record is the last one: no cut metafile is whole.
    for (qsizetype length = 0; length < original.size(); ++length) {
        QString error;
        QImage image;
        EXPECT_FALSE(loadBytes(original.left(length), image, &error)) << "cut to " << length;
        EXPECT_FALSE(error.isEmpty());
    }
    // Cut after any record and closed again: the libraries meet a drawing that stops half-way.
    for (const qsizetype at : RecordStarts(original, layout))
        expectSurvives(original.left(at) + layout.endRecord, "closed at " + std::to_string(at));
    expectFlipsAndNoiseSurvive(original);
}

INSTANTIATE_TEST_SUITE_P(Samples, DamagedMetafileTest,
                         ::testing::Values("sample.emf", "dib.emf", "drawing.emf", "sample.wmf", "drawing.wmf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names. Keeping the extension, as in sample_emf and sample_wmf,
                             // keeps the twins distinct.
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST_F(DamagedPictureTest, DamagedRasterPictures)
{
    for (const char* format : {"bmp", "ico", "jpeg", "png"}) {
        SCOPED_TRACE(format);
        const QString file = path(QStringLiteral("source"));
        ASSERT_TRUE(TwoColourPicture().save(file, format));
        expectCutsSurvive(ReadFileBytes(file));
        expectFlipsAndNoiseSurvive(ReadFileBytes(file));
    }
    // Qt reads GIF but does not write it, so this format starts from a stored sample.
    SCOPED_TRACE("gif");
    const QByteArray gif = ReadFileBytes(SamplePath(QStringLiteral("animated.gif")));
    expectCutsSurvive(gif);
    expectFlipsAndNoiseSurvive(gif);
}

} // namespace
