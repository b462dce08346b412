#include "Container.h"
#include "QuestionFile.h"
#include "TextUtils.h"

#include "ContainerFixture.h"

#include <QDir>

namespace {

// A container small enough to be cut at every length and damaged at every byte.
class ContainerDamageTest : public ContainerFixture
{
protected:
    void SetUp() override
    {
        ContainerFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_picture = "GIF89a small picture bytes, small picture bytes";
        PackTest(SampleTest(pictureAt(QStringLiteral("p.gif"), m_picture)), containerPath());
        m_good = ReadFileBytes(containerPath());
        m_damaged = containerPath(QStringLiteral("damaged.tst"));
        m_expected = SampleTest(ToCp1251(WorkingFolderPath()) + "p.gif");
    }

    // Unpacking the bytes fails and leaves the folder empty, or gives the test with only right files beside it.
    void checkUnpack(const QByteArray& bytes, bool mustUnpack)
    {
        WriteFileBytes(m_damaged, bytes);
        AnsiString caption;
        AnsiString description;
        const bool header = ReadContainerHeader(m_damaged, caption, description);
        TTest test;
        if (!UnpackTest(m_damaged, test)) {
            EXPECT_FALSE(mustUnpack);
            EXPECT_EQ(workingFiles(), QStringList());
            return;
        }
        EXPECT_EQ(test.Questions, m_expected.Questions);
        // The comment itself is not protected by any checksum: whatever it says is the header.
        if (header) {
            EXPECT_EQ(test.Caption, caption);
            EXPECT_EQ(test.Description, description);
        }
        EXPECT_EQ(ReadFileBytes(WorkingFolderPath() + QStringLiteral("Main.ust")), QuestionFileBytes(test));
        for (const QString& name : workingFiles()) {
            if (name != QStringLiteral("Main.ust")) {
                EXPECT_EQ(ReadFileBytes(WorkingFolderPath() + name), m_picture) << name.toStdString();
            }
        }
    }

    QByteArray m_picture;
    QByteArray m_good;
    QString m_damaged;
    TTest m_expected;
};

} // namespace

TEST_F(ContainerDamageTest, CutAtEveryLength)
{
    for (qsizetype length = 0; length <= m_good.size(); ++length) {
        SCOPED_TRACE(length);
        checkUnpack(m_good.left(length), length == m_good.size());
    }
}

TEST_F(ContainerDamageTest, EveryByteFlipped)
{
    for (qsizetype at = 0; at < m_good.size(); ++at) {
        SCOPED_TRACE(at);
        QByteArray bytes = m_good;
        bytes[at] = char(bytes[at] ^ 0xFF);
        checkUnpack(bytes, false);
    }
}
