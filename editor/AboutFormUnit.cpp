#include "AboutFormUnit.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include <pwd.h>
#include <unistd.h>

namespace editor {

namespace {

// The first line of a /proc file that starts with the key, after its colon.
QString procValue(const QString& file, const QByteArray& key)
{
    // The files of /proc claim a size of 0: read them whole rather than up to that size.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const qsizetype colon = line.indexOf(':');
            return colon < 0 ? QString() : QString::fromLatin1(line.mid(colon + 1)).trimmed();
        }
    }
    return {};
}

QString userName()
{
    if (const passwd* pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QStringList ComputerFacts()
{
    QStringList facts;
    facts << QStringLiteral("Пользователь: ") + userName();
    facts << QStringLiteral("Компьютер: ") + QSysInfo::machineHostName();
    facts << QStringLiteral("Система: ") + QSysInfo::prettyProductName() + QStringLiteral(", ядро ") +
                 QSysInfo::kernelVersion();
    const QString memory = procValue(QStringLiteral("/proc/meminfo"), "MemTotal");
    const qint64 kb = memory.section(u' ', 0, 0).toLongLong();
    facts << QStringLiteral("Память: ") +
                 (kb > 0 ? QString::number(kb / 1024) + QStringLiteral(" МБ") : QStringLiteral("неизвестно"));
    const QString mhz = procValue(QStringLiteral("/proc/cpuinfo"), "cpu MHz");
    facts << QStringLiteral("Частота процессора: ") +
                 (mhz.isEmpty() ? QStringLiteral("неизвестно")
                                : QString::number(qRound(mhz.toDouble())) + QStringLiteral(" МГц"));
    return facts;
}

TBannerView::TBannerView(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("Banner"));
    setFixedSize(360, 110);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, &TBannerView::Step);
    m_timer->start();
}

void TBannerView::Step()
{
    m_angle = (m_angle + 3) % 360;
    update();
}

void TBannerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x0B, 0x16, 0x3A));
    sky.setColorAt(1, QColor(0x1E, 0x3C, 0x78));
    p.fillRect(rect(), sky);

    QFont font(QStringLiteral("DejaVu Serif"));
    font.setBold(true);
    font.setPixelSize(54);
    QPainterPath word;
    word.addText(0, 0, font, QStringLiteral("ВЕЛМ"));
    const QRectF box = word.boundingRect();
    // A swing about the vertical axis, to 50 degrees either side: the word narrows with the cosine and its
    // depth shows on the side that turns away.
    const double radians = 50.0 * std::sin(m_angle * std::numbers::pi / 180.0) * std::numbers::pi / 180.0;
    const double scale = std::cos(radians);
    const double depth = 8.0 * std::sin(radians);
    p.translate(width() / 2.0, height() / 2.0);
    for (int layer = 8; layer >= 0; --layer) {
        QTransform t;
        t.translate(depth * layer / 8.0, layer * 0.6);
        t.scale(scale, 1.0);
        t.translate(-box.center().x(), -box.center().y());
        const QColor side = QColor(0xC8, 0x8A, 0x10).darker(100 + layer * 12);
        p.fillPath(t.map(word), layer == 0 ? QColor(0xFF, 0xC8, 0x3C) : side);
    }
}

TfAbout::TfAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TBannerView(this), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("ВЕЛМ — программа настройки и создания тестов"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* facts = new QLabel(ComputerFacts().join(u'\n'), this);
    facts->setObjectName(QStringLiteral("lbFacts"));
    facts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(facts);
    auto* ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

void TfAbout::Execute()
{
    exec();
    // Closed before it was ever shown (a test): the cursor still goes back.
    if (!m_cursorRestored)
        QApplication::restoreOverrideCursor();
}

void TfAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_cursorRestored) {
        m_cursorRestored = true;
        QApplication::restoreOverrideCursor();
    }
}

} // namespace editor
