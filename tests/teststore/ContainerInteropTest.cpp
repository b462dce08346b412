/*
 * Checks that the container works both ways with the zip and unzip programs: unzip reads what
 * PackTest, ChangeContainerHeader and RepackTest write, and UnpackTest reads what zip makes. SetUp
 * looks the two programs up, and a test skips itself when the one it needs is not found. The tests
 * drive the programs through run, which feeds them input and hands back their output, and then
 * compare the extracted files and the archive comment with the test that was packed.
 */
#include "Container.h"
#include "InstallSettings.h"
#include "QuestionFile.h"
#include "TextUtils.h"

#include "ContainerFixture.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Info-ZIP's zip and unzip read and write the same format; the tests run where they are installed.
class ContainerInteropTest : public ContainerFixture
{
protected:
    void SetUp() override
    {
        ContainerFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is asked for
        // here to stop this one too.
        ASSERT_FALSE(HasFatalFailure());
        // findExecutable gives an empty string when the program is not found; the tests skip on
        // that.
        m_zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
        m_unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    }

    // Runs the program; its standard output, or a failure when it does not end with exit code 0.
    QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        // Closing the channel gives the program the end of its input; zip -z reads the comment
        // from there until that end.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }

    QString m_zip;
    QString m_unzip;
};

} // namespace

TEST_F(ContainerInteropTest, UnzipExtractsAContainerAndShowsItsComment)
{
    if (m_unzip.isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    const QByteArray picture = MixedBytes(70000, 11);
    const TTest test = SampleTest(pictureAt(QStringLiteral("pictures/scheme.png"), picture));
    PackTest(test, containerPath());

    const QString out = pathInProgramFolder(QStringLiteral("out"));
    run(m_unzip, {QStringLiteral("-q"), QStringLiteral("-P"), QString::fromLatin1(Install::ArchivePassword()),
                  containerPath(), QStringLiteral("-d"), out});
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({QStringLiteral("Main.ust"), QStringLiteral("scheme.png")}));
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/scheme.png")), picture);
    TTest stored = test;
    // The question file inside the container names the picture by its entry name, without the
    // folder it was packed from.
    stored.Questions[0].Picture = "scheme.png";
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/Main.ust")), QuestionFileBytes(stored));

    const QByteArray listing = run(m_unzip, {QStringLiteral("-z"), containerPath()});
    EXPECT_TRUE(listing.contains(Cp("Химия¤Контрольная за первое полугодие"))) << listing.toStdString();
}

// The other writing paths: a changed header and a repacked container still test clean with unzip.
TEST_F(ContainerInteropTest, UnzipTestsAChangedHeaderAndARepackedContainer)
{
    if (m_unzip.isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    const QByteArray picture = MixedBytes(70000, 13);
    PackTest(SampleTest(pictureAt(QStringLiteral("scheme.png"), picture)), containerPath());
    ChangeContainerHeader(containerPath(), Cp("Физика"), Cp("Новое описание"));
    const QString password = QString::fromLatin1(Install::ArchivePassword());
    // With -t unzip decompresses the entries in memory and compares their CRCs; a bad entry gives
    // a nonzero exit code, which run reports.
    run(m_unzip, {QStringLiteral("-tq"), QStringLiteral("-P"), password, containerPath()});
    EXPECT_TRUE(run(m_unzip, {QStringLiteral("-z"), containerPath()}).contains(Cp("Физика¤Новое описание")));

    TTest test;
    ASSERT_TRUE(UnpackTest(containerPath(), test));
    // The first question, the one with the picture, stays, so scheme.png must come through the
    // repacking unchanged.
    test.Questions.removeLast();
    RepackTest(test, containerPath());
    run(m_unzip, {QStringLiteral("-tq"), QStringLiteral("-P"), password, containerPath()});
    const QString out = pathInProgramFolder(QStringLiteral("out"));
    run(m_unzip, {QStringLiteral("-q"), QStringLiteral("-P"), password, containerPath(), QStringLiteral("-d"), out});
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/scheme.png")), picture);
}

TEST_F(ContainerInteropTest, UnpackReadsAnArchiveThatZipMade)
{
    if (m_zip.isEmpty())
        GTEST_SKIP() << "zip is not installed";
    const QByteArray picture = MixedBytes(70000, 12);
    makeFile(QStringLiteral("made/a.png"), picture);
    makeFile(QStringLiteral("made/Main.ust"), QuestionFileBytes(SampleTest("a.png")));
    const QString archive = containerPath();
    // -j drops the folder "made", so the entries are plain a.png and Main.ust. -z takes the
    // archive comment from standard input, which is the last argument of run.
    run(m_zip,
        {QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-6"), QStringLiteral("-z"), QStringLiteral("-P"),
         QString::fromLatin1(Install::ArchivePassword()), archive, pathInProgramFolder(QStringLiteral("made/a.png")),
         pathInProgramFolder(QStringLiteral("made/Main.ust"))},
        Cp("Химия¤Контрольная"));

    TTest test;
    ASSERT_TRUE(UnpackTest(archive, test));
    EXPECT_EQ(test.Caption, Cp("Химия"));
    // SampleTest has a longer description, so this shorter one can only come from the comment
    // given to zip.
    EXPECT_EQ(test.Description, Cp("Контрольная"));
    EXPECT_EQ(test.Questions, SampleTest(ToCp1251(WorkingFolderPath()) + "a.png").Questions);
    EXPECT_EQ(ReadFileBytes(WorkingFolderPath() + QStringLiteral("a.png")), picture);
}
