#include "TestSupport.h"

#include "Folders.h"

#include <QFile>

#include <csignal>
#include <sys/resource.h>

void ProgramFolderTest::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    SetProgramFolder(m_folder.path());
}

void ProgramFolderTest::TearDown()
{
    SetProgramFolder(QString());
}

QString ProgramFolderTest::programFolder() const
{
    return m_folder.path() + u'/';
}

QString ProgramFolderTest::pathInProgramFolder(const QString& name) const
{
    return programFolder() + name;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

AnsiString Cp(const char* utf8)
{
    return ToCp1251(QString::fromUtf8(utf8));
}

QString TestDataPath(const QString& name)
{
    return QStringLiteral(VELM_TEST_DATA "/") + name;
}

DiskFullGuard::DiskFullGuard(qint64 bytesAllowed)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    m_oldSoft = static_cast<qint64>(limit.rlim_cur);
    m_oldHard = static_cast<qint64>(limit.rlim_max);
    limit.rlim_cur = static_cast<rlim_t>(bytesAllowed);
    setrlimit(RLIMIT_FSIZE, &limit);
}

DiskFullGuard::~DiskFullGuard()
{
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(m_oldSoft);
    limit.rlim_max = static_cast<rlim_t>(m_oldHard);
    setrlimit(RLIMIT_FSIZE, &limit);
}
