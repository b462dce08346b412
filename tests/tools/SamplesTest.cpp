/*
 * Checks the sample tests that the build names in VELM_SAMPLE_NAMES, from their source folders
 * through to the installed containers. One test reads the folders, judges model answers for the
 * questions and gathers which kinds, priorities, limits and picture formats the samples cover
 * between them. The other two compare the source folder with a container packed on the spot and
 * with the one under the installation's Tests folder. The fixture loads the installation settings
 * before it starts the store.
 */
#include "Container.h"
#include "Cp1251.h"
#include "InstallSettings.h"
#include "Judging.h"
#include "PictureLoader.h"
#include "TestFolder.h"
#include "TestJson.h"
#include "TextUtils.h"
#include "ToolFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

QStringList sampleNames()
{
    return QString::fromUtf8(VELM_SAMPLE_NAMES).split(u',');
}

QString sampleFolder(const QString& name)
{
    return QStringLiteral(VELM_SAMPLES_DIR "/") + name;
}

// The format a picture really has, by its first bytes.
QString pictureFormat(const QByteArray& bytes)
{
    if (bytes.startsWith("BM"))
        return QStringLiteral("BMP");
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("JPEG");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("GIF");
    if (bytes.startsWith("\x89PNG"))
        return QStringLiteral("PNG");
    // The coverage test collects these names in a set and fails if this one is among them, so an
    // unrecognised picture is reported there.
    return QStringLiteral("?");
}

class SamplesTest : public ToolTest
{
protected:
    void SetUp() override
    {
        // Named explicitly, this runs ProgramFolderTest's SetUp and nothing that ToolTest may add
        // over it. A fatal assertion inside it returns from that call only, hence the check that
        // follows.
        ProgramFolderTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The containers the build packed are read under the installation's archive password.
        const QString install = QStringLiteral(VELM_INSTALL_DIR "/Install.ini");
        if (QFileInfo::exists(install)) {
            ASSERT_TRUE(QFile::copy(install, pathInProgramFolder(QStringLiteral("Install.ini"))));
        }
        // The order matters: Install.ini has to be in the program folder before the reload, and
        // the reload has to come before the store starts.
        Install::Reload();
        m_store.emplace();
    }
};

// A right answer earns every point of the question; what the examinee is meant to avoid costs points.
void expectAnswerable(const TTestQuestion& q, const std::string& where)
{
    const Judging::TPrepared prepared = Judging::Prepare(q);
    // In a helper a fatal assertion leaves the helper only, so the caller goes on with the next
    // question.
    ASSERT_GT(prepared.MaxPoints, 0) << where;
    if (q.Kind == qkSingleChoice) {
        int right = 0;
        // The comparison adds 0 or 1. With MaxPoints 10 and values 10, 0, 10 the count is 2 and
        // the check below fails.
        for (const TAnswer& a : q.Answers)
            right += a.Value == prepared.MaxPoints;
        EXPECT_EQ(right, 1) << where << ": one variant is the right one";
        return;
    }
    AnsiString chosen;
    AnsiString all;
    for (const TAnswer& a : q.Answers) {
        // A keyed answer lists several synonyms in one text, and the first stands for it here.
        // Other kinds use the whole text as the answer.
        const AnsiString shown = q.Kind == qkKeyed ? FirstSynonym(a.Text) : a.Text;
        if (a.Value > 0)
            chosen += ' ' + shown;
        all += ' ' + shown;
    }
    const auto judge = [&](const AnsiString& text) {
        return q.Kind == qkKeyed ? Judging::JudgeKeyedAnswer(q, text, prepared.MaxPoints)
                                 : Judging::JudgeMultipleChoice(q, text, prepared.MaxPoints);
    };
    EXPECT_EQ(judge(chosen).Points, prepared.MaxPoints) << where;
    EXPECT_EQ(judge(chosen).Outcome, Judging::TOutcome::Right) << where;
    if (q.Kind == qkMultipleChoice) {
        // This holds only if some variant costs points or otherwise spoils the result, so a sample
        // whose wrong variants are all free fails here.
        EXPECT_LT(judge(all).Points, prepared.MaxPoints) << where << ": ticking everything must not pay";
        return;
    }
    // Each synonym of a key is accepted on its own.
    for (const TAnswer& a : q.Answers)
        for (const AnsiString& synonym : SplitSynonyms(a.Text)) {
            // A copy with a single key isolates the synonym, so no other key can supply the
            // points. A key worth 10 must give 10 of 10; one worth -5 is judged against 0 and must
            // give 0.
            TTestQuestion one = q;
            one.Answers = {a};
            EXPECT_EQ(Judging::JudgeKeyedAnswer(one, synonym, std::max<qint32>(a.Value, 0)).Points,
                      std::max<qint32>(a.Value, 0))
                << where << ": " << FromCp1251(synonym).toStdString();
        }
}

} // namespace

TEST_F(SamplesTest, EverySampleIsAValidTest)
{
    ASSERT_GE(sampleNames().size(), 3);
    QSet<int> kinds;
    QSet<int> priorities;
    QSet<QString> formats;
    bool unlimited = false;
    bool limited = false;
    bool negativeChoice = false;
    bool manySynonyms = false;
    for (const QString& name : sampleNames()) {
        SCOPED_TRACE(name.toStdString());
        TTest test;
        // The variable is declared outside the macro because the macro runs its statement in a
        // scope of its own.
        ASSERT_NO_THROW(test = ReadTestFolder(sampleFolder(name)));
        EXPECT_EQ(TestWarnings(test), QStringList());
        EXPECT_GE(test.Questions.size(), 8);
        EXPECT_FALSE(test.Description.isEmpty());
        for (qsizetype i = 0; i < test.Questions.size(); ++i) {
            const TTestQuestion& q = test.Questions.at(i);
            const std::string where = name.toStdString() + " questions[" + std::to_string(i) + "]";
            expectAnswerable(q, where);
            kinds.insert(q.Kind);
            priorities.insert(q.Priority);
            unlimited = unlimited || q.TimeLimit == -1;
            limited = limited || (q.TimeLimit >= 30 && q.TimeLimit <= 120);
            for (const TAnswer& a : q.Answers) {
                negativeChoice = negativeChoice || (q.Kind == qkMultipleChoice && a.Value < 0);
                manySynonyms = manySynonyms || (q.Kind == qkKeyed && SplitSynonyms(a.Text).size() > 1);
            }
            if (q.Picture.isEmpty())
                continue;
            // ReadTestFolder has already turned the bare picture name into a path, so the file
            // opens without adding the sample folder.
            const QString path = FromCp1251(q.Picture);
            const QByteArray bytes = ReadFileBytes(path);
            EXPECT_LT(bytes.size(), 60 * 1024) << path.toStdString();
            formats.insert(pictureFormat(bytes));
            QImage image;
            QString error;
            EXPECT_TRUE(LoadPicture(path, image, &error)) << path.toStdString() << ": " << error.toStdString();
            EXPECT_FALSE(image.isNull()) << path.toStdString();
        }
    }
    // Equality, not inclusion: a kind outside these three fails as well.
    EXPECT_EQ(kinds, (QSet<int>{qkSingleChoice, qkMultipleChoice, qkKeyed}));
    EXPECT_GE(priorities.size(), 3);
    EXPECT_TRUE(unlimited);
    EXPECT_TRUE(limited);
    EXPECT_TRUE(negativeChoice);
    EXPECT_TRUE(manySynonyms);
    // PNG is recognised but not required.
    for (const char* format : {"BMP", "JPEG", "GIF"})
        EXPECT_TRUE(formats.contains(QString::fromLatin1(format))) << format;
    EXPECT_FALSE(formats.contains(QStringLiteral("?")));
}

TEST_F(SamplesTest, EverySamplePacksAndUnpacksAsItIs)
{
    for (const QString& name : sampleNames()) {
        SCOPED_TRACE(name.toStdString());
        const TTest source = ReadTestFolder(sampleFolder(name));
        const QString container = pathInProgramFolder(name + QStringLiteral(".tst"));
        PackTest(source, container);
        TTest back;
        ASSERT_TRUE(UnpackTest(container, back));
        // The two tests hold picture paths in different folders, so names are compared without
        // folders and the bytes separately.
        EXPECT_EQ(WithBarePictures(back), WithBarePictures(source));
        EXPECT_EQ(PicturesOf(back), PicturesOf(source));
    }
}

TEST_F(SamplesTest, TheBuildLaidOutEverySampleInTests)
{
    for (const QString& name : sampleNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString installed = QStringLiteral(VELM_INSTALL_DIR "/Tests/") + name + QStringLiteral(".tst");
        ASSERT_TRUE(QFileInfo::exists(installed)) << installed.toStdString();
        const TTest source = ReadTestFolder(sampleFolder(name));
        AnsiString caption;
        AnsiString description;
        // The header is read on its own first, so a container whose caption differs from its
        // question data is noticed.
        ASSERT_TRUE(ReadContainerHeader(installed, caption, description));
        EXPECT_EQ(caption, source.Caption);
        EXPECT_EQ(description, source.Description);
        TTest back;
        ASSERT_TRUE(UnpackTest(installed, back));
        EXPECT_EQ(WithBarePictures(back), WithBarePictures(source));
        EXPECT_EQ(PicturesOf(back), PicturesOf(source));
    }
}
