// The catalogue's rules on its containers without a window: the install decision and its three answers,
// renaming, the header written once, damaged and deleted containers, and every failure of the file system told.

#include "CatalogueService.h"
#include "Catalogue.h"
#include "Container.h"
#include "SharedZip.h"
#include "VelmError.h"

#include "ContainerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// The containers' own headers, each read and write counted.
class CountedHeaders : public TContainerHeaders
{
public:
    bool ReadComment(const QString& path, AnsiString& comment) override
    {
        ++reads;
        return TContainerHeaders::ReadComment(path, comment);
    }
    void WriteHeader(const QString& path, const AnsiString& caption, const AnsiString& description) override
    {
        ++writes;
        TContainerHeaders::WriteHeader(path, caption, description);
    }
    int reads = 0;
    int writes = 0;
};

class CatalogueServiceTest : public ContainerFixture
{
protected:
    void SetUp() override
    {
        ContainerFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_tests = pathInProgramFolder(QStringLiteral("Tests/"));
        ASSERT_TRUE(QDir().mkpath(m_tests));
    }

    // A container with that caption and description, packed at the path.
    static void packAt(const QString& path, const char* caption, const char* description = "")
    {
        TTest test = SampleTest();
        test.Caption = Cp(caption);
        test.Description = Cp(description);
        QDir().mkpath(QFileInfo(path).absolutePath());
        PackTest(test, path);
    }

    QString installed(const QString& name, const char* caption, const char* description = "")
    {
        packAt(m_tests + name, caption, description);
        return m_tests + name;
    }

    QString outside(const QString& name) const { return pathInProgramFolder(QStringLiteral("elsewhere/") + name); }

    static AnsiString commentOf(const QString& path)
    {
        AnsiString comment;
        EXPECT_TRUE(TSharedZip::ReadComment(path, comment)) << path.toStdString();
        return comment;
    }

    QStringList listed() const
    {
        QStringList names;
        for (const TCatalogueEntry& entry : ListCatalogue(m_tests))
            names << entry.FileName;
        return names;
    }

    QString m_tests;
    CountedHeaders m_headers;
};

// Install decisions --------------------------------------------------------------------------------------------

class InstallDecisionTest;

struct DecisionCase
{
    const char* name;
    // Lays out the files of the case; the path to install.
    std::function<QString(InstallDecisionTest&)> arrange;
    TInstallDecision::Kind kind;
    const char* target; // bare name in the catalogue, "" for none
    const char* beside;
};

class InstallDecisionTest : public CatalogueServiceTest, public ::testing::WithParamInterface<int>
{
public:
    static const DecisionCase cases[];
    QString inTests(const QString& name) { return installed(name, "Физика"); }
    QString from(const QString& name, const char* caption)
    {
        packAt(outside(name), caption);
        return outside(name);
    }
    QString bytesAt(const QString& name, const QByteArray& bytes)
    {
        return makeFile(QStringLiteral("elsewhere/") + name, bytes);
    }
};

const DecisionCase InstallDecisionTest::cases[] = {
    {"no path", [](InstallDecisionTest&) -> QString { return QString(); }, TInstallDecision::Nothing, "", ""},
    {"no file", [](InstallDecisionTest& t) -> QString { return t.outside(QStringLiteral("нет.tst")); },
     TInstallDecision::Nothing, "", ""},
    {"a folder",
     [](InstallDecisionTest& t) -> QString { return QFileInfo(t.bytesAt(QStringLiteral("d/x"), "x")).absolutePath(); },
     TInstallDecision::Nothing, "", ""},
    {"inside the folder, spelled with ..",
     [](InstallDecisionTest& t) -> QString {
         t.inTests(QStringLiteral("Физика.tst"));
         return t.m_tests + QStringLiteral("../Tests/Физика.tst");
     },
     TInstallDecision::InCatalogue, "", ""},
    {"no archive", [](InstallDecisionTest& t) -> QString { return t.bytesAt(QStringLiteral("a.tst"), "не архив"); },
     TInstallDecision::NotATest, "", ""},
    {"an archive without comment",
     [](InstallDecisionTest& t) -> QString {
         const QString path = t.outside(QStringLiteral("a.tst"));
         QDir().mkpath(QFileInfo(path).absolutePath());
         SharedZip()->CreateArchive(path, {{"x.txt", {}, "x"}}, {});
         return path;
     },
     TInstallDecision::NotATest, "", ""},
    {"a unique name gets .tst",
     [](InstallDecisionTest& t) -> QString { return t.from(QStringLiteral("a.zip"), "Физика"); },
     TInstallDecision::Free, "a.zip.tst", ""},
    {"A.TST keeps its name",
     [](InstallDecisionTest& t) -> QString { return t.from(QStringLiteral("A.TST"), "Физика"); },
     TInstallDecision::Free, "A.TST", ""},
    {"the same file through a link",
     [](InstallDecisionTest& t) -> QString {
         const QString link = t.outside(QStringLiteral("Физика.tst"));
         QDir().mkpath(QFileInfo(link).absolutePath());
         QFile::link(t.inTests(QStringLiteral("Физика.tst")), link);
         return link;
     },
     TInstallDecision::Installed, "Физика.tst", ""},
    {"a taken name",
     [](InstallDecisionTest& t) -> QString {
         t.inTests(QStringLiteral("Физика.tst"));
         t.inTests(QStringLiteral("Физика1.tst"));
         return t.from(QStringLiteral("Физика.tst"), "Другая физика");
     },
     TInstallDecision::Taken, "Физика.tst", "Физика2.tst"},
};

TEST_P(InstallDecisionTest, Decides)
{
    const DecisionCase& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    const QString path = c.arrange(*this);
    const QStringList before = QDir(m_tests).entryList(QDir::Files);
    const TInstallDecision decision = TCatalogueService(m_tests).DecideInstall(path);
    EXPECT_EQ(decision.What, c.kind);
    if (c.kind == TInstallDecision::InCatalogue)
        EXPECT_EQ(decision.Target, path);
    else
        EXPECT_EQ(decision.Target, *c.target ? m_tests + QString::fromUtf8(c.target) : QString());
    EXPECT_EQ(decision.Beside, *c.beside ? m_tests + QString::fromUtf8(c.beside) : QString());
    EXPECT_EQ(QDir(m_tests).entryList(QDir::Files), before) << "deciding copies nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallDecisionTest, ::testing::Range(0, int(std::size(InstallDecisionTest::cases))));

// The three answers to a taken name --------------------------------------------------------------------------

struct AnswerCase
{
    TInstallAnswer answer;
    const char* installedAs; // "" when nothing is copied
    const char* captionOfTaken;
};

class InstallAnswerTest : public CatalogueServiceTest, public ::testing::WithParamInterface<AnswerCase>
{};

TEST_P(InstallAnswerTest, CopiesWhereTheAnswerSays)
{
    installed(QStringLiteral("Физика.tst"), "Физика");
    installed(QStringLiteral("Физика1.tst"), "Физика 1");
    const QString source = outside(QStringLiteral("Физика.tst"));
    packAt(source, "Новая физика");
    const TCatalogueService catalogue(m_tests);
    const TInstallDecision decision = catalogue.DecideInstall(source);
    ASSERT_EQ(decision.What, TInstallDecision::Taken);

    const QString result = catalogue.Install(source, decision, GetParam().answer);
    const QString expected = *GetParam().installedAs ? m_tests + QString::fromUtf8(GetParam().installedAs) : QString();
    EXPECT_EQ(result, expected);
    if (!expected.isEmpty())
        EXPECT_EQ(ReadFileBytes(expected), ReadFileBytes(source));
    EXPECT_EQ(CaptionFromComment(commentOf(m_tests + QStringLiteral("Физика.tst"))), Cp(GetParam().captionOfTaken));
    EXPECT_EQ(CaptionFromComment(commentOf(m_tests + QStringLiteral("Физика1.tst"))), Cp("Физика 1"));
    EXPECT_EQ(QFileInfo::exists(m_tests + QStringLiteral("Физика2.tst")), GetParam().answer == TInstallAnswer::Beside);
}

INSTANTIATE_TEST_SUITE_P(Answers, InstallAnswerTest,
                         ::testing::Values(AnswerCase{TInstallAnswer::Replace, "Физика.tst", "Новая физика"},
                                           AnswerCase{TInstallAnswer::Beside, "Физика2.tst", "Физика"},
                                           AnswerCase{TInstallAnswer::Cancel, "", "Физика"}));

TEST_F(CatalogueServiceTest, InstallCopiesAFreeNameAndTellsAFailedCopy)
{
    const QString source = outside(QStringLiteral("Химия.tst"));
    packAt(source, "Химия");
    const TCatalogueService catalogue(m_tests);
    const TInstallDecision free = catalogue.DecideInstall(source);
    EXPECT_EQ(catalogue.Install(source, free, TInstallAnswer::Cancel), m_tests + QStringLiteral("Химия.tst"))
        << "a free name asks nothing";
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Химия.tst")});

    // The source gone between the question and the copy: the installed container stays whole.
    const QString other = outside(QStringLiteral("x/Химия.tst"));
    packAt(other, "Другая химия");
    const TInstallDecision taken = catalogue.DecideInstall(other);
    ASSERT_EQ(taken.What, TInstallDecision::Taken);
    ASSERT_TRUE(QFile::remove(other));
    EXPECT_THROW(catalogue.Install(other, taken, TInstallAnswer::Replace), VelmError);
    EXPECT_EQ(CaptionFromComment(commentOf(m_tests + QStringLiteral("Химия.tst"))), Cp("Химия"));
    EXPECT_EQ(QDir(m_tests).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Химия.tst")});
}

// Renaming ---------------------------------------------------------------------------------------------------

struct RenameCase
{
    const char* typed;
    const char* name; // as the box shows it afterwards
    bool renamed;
};

class RenameTest : public CatalogueServiceTest, public ::testing::WithParamInterface<RenameCase>
{};

TEST_P(RenameTest, RenamesOrLeavesTheContainer)
{
    const QByteArray bytes = ReadFileBytes(installed(QStringLiteral("Физика.tst"), "Физика"));
    const QByteArray taken = ReadFileBytes(installed(QStringLiteral("Химия.tst"), "Химия"));
    const QString typed = QString::fromUtf8(GetParam().typed);
    const TRenameResult result = TCatalogueService(m_tests).Rename(QStringLiteral("Физика.tst"), typed);
    const QString name = QString::fromUtf8(GetParam().name);
    EXPECT_EQ(result.Name, name.isEmpty() ? typed + QStringLiteral(".tst") : name);
    EXPECT_EQ(result.Renamed, GetParam().renamed);
    EXPECT_EQ(ReadFileBytes(m_tests + (result.Renamed ? result.Name : QStringLiteral("Физика.tst"))), bytes);
    EXPECT_EQ(QFileInfo::exists(m_tests + QStringLiteral("Физика.tst")), !result.Renamed);
    EXPECT_EQ(ReadFileBytes(m_tests + QStringLiteral("Химия.tst")), taken) << "an existing file is never replaced";
}

INSTANTIATE_TEST_SUITE_P(Names, RenameTest,
                         ::testing::Values(RenameCase{"Алгебра", "Алгебра.tst", true},
                                           RenameCase{"x.TST", "x.TST.tst", true},
                                           RenameCase{"Геометрия.tst", "Геометрия.tst", true},
                                           RenameCase{"Химия", "Химия.tst", false},
                                           RenameCase{"../Алгебра", "../Алгебра.tst", false},
                                           // Refused by the file system: longer than a name may be.
                                           RenameCase{"ДлинноеИмяФайлаТестаКотороеФайловаяСистемаНеПримет"
                                                      "ДлинноеИмяФайлаТестаКотороеФайловаяСистемаНеПримет"
                                                      "ДлинноеИмяФайлаТестаКотороеФайловаяСистемаНеПримет",
                                                      "", false}));

// The header -------------------------------------------------------------------------------------------------

struct HeaderCase
{
    bool caption;
    bool description;
    const char* captionAfter;
    const char* descriptionAfter;
    int reads;
    int writes;
};

class HeaderTest : public CatalogueServiceTest, public ::testing::WithParamInterface<HeaderCase>
{};

TEST_P(HeaderTest, ReadsAndWritesTheCommentOnce)
{
    const QString path = installed(QStringLiteral("Физика.tst"), "Физика", "Механика");
    const HeaderCase& c = GetParam();
    TCatalogueService(m_tests, &m_headers)
        .ChangeHeader(QStringLiteral("Физика.tst"), c.caption ? std::optional(Cp("Оптика")) : std::nullopt,
                      c.description ? std::optional(Cp("Линзы и зеркала")) : std::nullopt);
    EXPECT_EQ(m_headers.reads, c.reads);
    EXPECT_EQ(m_headers.writes, c.writes);
    const AnsiString comment = commentOf(path);
    EXPECT_EQ(CaptionFromComment(comment), Cp(c.captionAfter));
    EXPECT_EQ(DescriptionFromComment(comment), Cp(c.descriptionAfter));
    TTest test;
    ASSERT_TRUE(UnpackTest(path, test)) << "the entries stay";
    EXPECT_EQ(test.Questions.size(), SampleTest().Questions.size());
}

INSTANTIATE_TEST_SUITE_P(Changes, HeaderTest,
                         ::testing::Values(HeaderCase{true, true, "Оптика", "Линзы и зеркала", 1, 1},
                                           HeaderCase{true, false, "Оптика", "Механика", 1, 1},
                                           HeaderCase{false, true, "Физика", "Линзы и зеркала", 1, 1},
                                           HeaderCase{false, false, "Физика", "Механика", 0, 0}));

TEST_F(CatalogueServiceTest, AHeaderThatCannotBeReadIsToldAndNothingWritten)
{
    makeFile(QStringLiteral("Tests/Физика.tst"), "не архив");
    EXPECT_THROW(TCatalogueService(m_tests, &m_headers).ChangeHeader(QStringLiteral("Физика.tst"), Cp("Оптика"), {}),
                 VelmError);
    EXPECT_EQ(m_headers.writes, 0);
    EXPECT_EQ(ReadFileBytes(m_tests + QStringLiteral("Физика.tst")), QByteArray("не архив"));
}

// Damaged and deleted containers -----------------------------------------------------------------------------

TEST_F(CatalogueServiceTest, ADamagedContainerLeavesTheListing)
{
    const QByteArray bytes = ReadFileBytes(installed(QStringLiteral("Физика.tst"), "Физика"));
    installed(QStringLiteral("Химия.tst"), "Химия");
    EXPECT_EQ(TCatalogueService::DamagedName(QStringLiteral("Физика.tst")), QStringLiteral("Физика.tst.err"));
    TCatalogueService(m_tests).MarkDamaged(QStringLiteral("Физика.tst"));
    EXPECT_EQ(ReadFileBytes(m_tests + QStringLiteral("Физика.tst.err")), bytes);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Химия.tst")});
}

TEST_F(CatalogueServiceTest, ADamagedNameInTheWayIsTold)
{
    const QByteArray bytes = ReadFileBytes(installed(QStringLiteral("Физика.tst"), "Физика"));
    makeFile(QStringLiteral("Tests/Физика.tst.err"), "прежний");
    try {
        TCatalogueService(m_tests).MarkDamaged(QStringLiteral("Физика.tst"));
        FAIL() << "no error";
    } catch (const VelmError& error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("Не удалось переименовать файл теста Физика.tst в Физика.tst.err: ")))
            << error.message().toStdString();
    }
    EXPECT_EQ(ReadFileBytes(m_tests + QStringLiteral("Физика.tst")), bytes);
    EXPECT_EQ(ReadFileBytes(m_tests + QStringLiteral("Физика.tst.err")), QByteArray("прежний"));
}

TEST_F(CatalogueServiceTest, DeleteRemovesTheContainerAndTellsOneThatStays)
{
    installed(QStringLiteral("Физика.tst"), "Физика");
    installed(QStringLiteral("Химия.tst"), "Химия");
    const TCatalogueService catalogue(m_tests);
    catalogue.Delete(QStringLiteral("Физика.tst"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Химия.tst")});
    EXPECT_NO_THROW(catalogue.Delete(QStringLiteral("Физика.tst"))) << "gone already";

    // A folder in the container's place cannot be removed as a file.
    makeFile(QStringLiteral("Tests/Биология.tst/x"), "x");
    try {
        catalogue.Delete(QStringLiteral("Биология.tst"));
        FAIL() << "no error";
    } catch (const VelmError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Не удалось удалить файл теста Биология.tst: ")))
            << error.message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(m_tests + QStringLiteral("Биология.tst")).isDir());
}

} // namespace
