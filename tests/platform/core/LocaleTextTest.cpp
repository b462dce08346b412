#include "Cp1251.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct DateTimeCase
{
    const char* locale; // LC_ALL of the probe
    const char* moment; // ISO 8601, local time
    const char* text;   // UTF-8
};

void PrintTo(const DateTimeCase& c, std::ostream* os)
{
    *os << c.locale << " " << c.moment;
}

class DateTimeTextTest : public ::testing::TestWithParam<DateTimeCase>
{};

// The system locale is read once per process: each case runs the probe in its own environment.
QString probe(const char* locale, const char* moment)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LANG"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_TIME"));
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELM_LOCALE_TEXT_PROBE), {QString::fromLatin1(moment)});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    return QString::fromUtf8(process.readAllStandardOutput()).chopped(1);
}

} // namespace

TEST_P(DateTimeTextTest, ShortDateBlankLongTime)
{
    const DateTimeCase& c = GetParam();
    const QString text = probe(c.locale, c.moment);
    EXPECT_EQ(text, QString::fromUtf8(c.text)) << text.toStdString();
    EXPECT_TRUE(FitsCp1251(text)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeTextTest,
    ::testing::Values(
        // C and POSIX take the Russian formats; the time is left out at exactly midnight only.
        DateTimeCase{"C", "2004-12-19T15:30:00", "19.12.2004 15:30:00"},
        DateTimeCase{"POSIX", "2004-12-19T15:30:00", "19.12.2004 15:30:00"},
        DateTimeCase{"C.UTF-8", "2004-01-05T09:05:07", "05.01.2004 09:05:07"},
        DateTimeCase{"C", "2004-12-19T00:00:00", "19.12.2004"},
        DateTimeCase{"C", "2004-12-19T00:00:00.001", "19.12.2004 00:00:00"},
        DateTimeCase{"C", "2004-12-19T23:59:59.999", "19.12.2004 23:59:59"},
        DateTimeCase{"ru_RU.UTF-8", "2004-12-19T15:30:00", "19.12.2004 15:30:00"},
        DateTimeCase{"ru_RU.UTF-8", "2004-12-19T00:00:00", "19.12.2004"},
        // Other locales keep their own forms, with no time zone.
        DateTimeCase{"en_US.UTF-8", "2004-12-19T15:30:00", "12/19/04 3:30:00 PM"},
        DateTimeCase{"en_US.UTF-8", "2004-12-19T00:00:00", "12/19/04"},
        DateTimeCase{"de_DE.UTF-8", "2004-01-05T09:05:07", "05.01.04 09:05:07"},
        DateTimeCase{"en_GB.UTF-8", "2004-12-19T15:30:00", "19/12/2004 15:30:00"},
        // Formats that frame the zone: no brackets or comma are left behind.
        DateTimeCase{"es_ES.UTF-8", "2004-12-19T15:30:00", "19/12/04 15:30:00"},
        DateTimeCase{"ca_ES.UTF-8", "2004-12-19T15:30:00", "19/12/04 15:30:00"},
        DateTimeCase{"be_BY.UTF-8", "2004-12-19T15:30:00", "19.12.04 15:30:00"},
        // Texts 1251 cannot hold would reach the record as question marks: the Russian formats stand in.
        DateTimeCase{"ar_EG.UTF-8", "2004-12-19T15:30:00", "19.12.2004 15:30:00"},
        DateTimeCase{"ja_JP.UTF-8", "2004-12-19T15:30:00", "19.12.2004 15:30:00"},
        DateTimeCase{"el_GR.UTF-8", "2004-12-19T15:30:00", "19.12.2004 15:30:00"}),
    [](const ::testing::TestParamInfo<DateTimeCase>& info) {
        std::string name = std::string(info.param.locale) + "_" + info.param.moment;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });
