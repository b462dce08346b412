// Who may change the access password once the installation has given the store to the teachers' group:
// a child program run under other accounts tries it.

#include "AccessPassword.h"
#include "InstallSettings.h"
#include "PasswordStoreRights.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kNobody = 65534;

class PasswordStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "needs root and setpriv to act as other accounts";
        const struct group* users = getgrnam("users");
        if (!users)
            GTEST_SKIP() << "no group \"users\"";
        m_gid = users->gr_gid;
        ASSERT_TRUE(m_system.isValid());
        // The examinee must reach the folder to be refused by its rights, not by a private temporary folder.
        chmod(QFile::encodeName(m_system.path()).constData(), 0755);
        qputenv(Install::MachineSettingsEnv, m_system.path().toLocal8Bit());
        m_before = StoreAccessPassword("teacher");
    }

    void TearDown() override { qunsetenv(Install::MachineSettingsEnv); }

    // Runs the probe as nobody, in the teachers' group or in none.
    int probeAs(bool teacher, const QStringList& what, QString* errors = nullptr) const
    {
        QStringList args{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody)};
        args << (teacher ? QStringLiteral("--groups=%1").arg(m_gid) : QStringLiteral("--clear-groups"));
        args << QStringLiteral(VELM_PASSWORD_PROBE) << m_system.path() << what;
        QProcess probe;
        probe.start(QStringLiteral("setpriv"), args);
        EXPECT_TRUE(probe.waitForFinished(60000));
        if (errors)
            *errors = QString::fromUtf8(probe.readAllStandardError());
        return probe.exitCode();
    }

    QTemporaryDir m_system;
    gid_t m_gid = 0;
    AnsiString m_before;
};

TEST_F(PasswordStoreTest, TeachersMayChangeItAndExamineesNeither)
{
    GrantAccessPasswordStore(QStringLiteral("users"));
    const QString file = AccessPasswordStoreFile();

    QString errors;
    EXPECT_EQ(probeAs(false, {QStringLiteral("store"), QStringLiteral("exam")}, &errors), 1);
    EXPECT_TRUE(errors.contains(file)) << errors.toStdString();
    EXPECT_EQ(probeAs(false, {QStringLiteral("remove")}), 1);
    EXPECT_EQ(ReadAccessPassword(), m_before) << "the old password stays";

    EXPECT_EQ(probeAs(true, {QStringLiteral("store"), QStringLiteral("second")}), 0);
    // QSettings keeps what it read: read the file afresh through a new path.
    const QByteArray written = ReadFileBytes(file);
    EXPECT_FALSE(written.contains(m_before));
    // The file written by the teacher keeps the group and stays readable to every teacher and the editor.
    struct stat info
    {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_gid, m_gid);
    EXPECT_EQ(info.st_mode & 0777, 0664u);
    // An examinee still cannot touch the teacher's file.
    EXPECT_EQ(probeAs(false, {QStringLiteral("remove")}), 1);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(PasswordStoreTest, WithoutAGroupOnlyRootMayChangeIt)
{
    GrantAccessPasswordStore(QString());
    EXPECT_EQ(probeAs(true, {QStringLiteral("store"), QStringLiteral("exam")}), 1);
    EXPECT_EQ(ReadAccessPassword(), m_before);
    const AnsiString again = StoreAccessPassword("root");
    EXPECT_TRUE(CheckAccessPassword("root", again));
}

TEST_F(PasswordStoreTest, AnUnknownGroupIsTold)
{
    EXPECT_THROW(GrantAccessPasswordStore(QStringLiteral("no-such-group-velm")), VelmError);
}

} // namespace
