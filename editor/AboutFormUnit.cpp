#include "AboutFormUnit.h"
#include "VelmApplication.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QOpenGLWidget>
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

void PaintBanner(QPainter& p, const QSize& size, int step)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x0B, 0x16, 0x3A));
    sky.setColorAt(1, QColor(0x1E, 0x3C, 0x78));
    p.fillRect(QRect(QPoint(0, 0), size), sky);

    QFont font(QStringLiteral("DejaVu Serif"));
    font.setBold(true);
    font.setPixelSize(54);
    QPainterPath word;
    word.addText(0, 0, font, QStringLiteral("ВЕЛМ"));
    const QRectF box = word.boundingRect();
    // A swing to 50 degrees either side about the vertical axis, in perspective; the layers behind the face
    // give it depth.
    const double angle = 50.0 * std::sin(step * 3 * std::numbers::pi / 180.0);
    for (int layer = 8; layer >= 0; --layer) {
        QTransform t;
        t.translate(size.width() / 2.0, size.height() / 2.0);
        t.rotate(angle, Qt::YAxis);
        t.translate(layer * 0.8, layer * 0.6);
        t.translate(-box.center().x(), -box.center().y());
        const QColor side = QColor(0xC8, 0x8A, 0x10).darker(100 + layer * 12);
        p.fillPath(t.map(word), layer == 0 ? QColor(0xFF, 0xC8, 0x3C) : side);
    }
}

namespace {

template <class Base>
class Banner : public Base
{
public:
    explicit Banner(QWidget* parent) : Base(parent), m_timer(new QTimer(this))
    {
        this->setObjectName(QStringLiteral("Banner"));
        this->setFixedSize(360, 110);
        m_timer->setInterval(40);
        ConnectGuarded(m_timer, &QTimer::timeout, this, [this] {
            ++m_step;
            this->update();
        });
        m_timer->start();
    }

protected:
    void paint()
    {
        QPainter p(this);
        PaintBanner(p, this->size(), m_step);
    }

    QTimer* m_timer;
    int m_step = 0;
};

class PaintedBanner : public Banner<QWidget>
{
public:
    using Banner::Banner;

protected:
    void paintEvent(QPaintEvent*) override { paint(); }
};

class OpenGLBanner : public Banner<QOpenGLWidget>
{
public:
    using Banner::Banner;

protected:
    void paintGL() override { paint(); }
};

} // namespace

bool BannerUsesOpenGL()
{
    // The offscreen platform of the tests and a display without OpenGL take the painted banner.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return false;
    QOpenGLContext context;
    return context.create();
}

QWidget* MakeBanner(QWidget* parent)
{
    if (BannerUsesOpenGL())
        return new OpenGLBanner(parent);
    return new PaintedBanner(parent);
}

TfAbout::TfAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeBanner(this), 0, Qt::AlignHCenter);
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
    ConnectGuarded(ok, &QPushButton::clicked, this, &QDialog::accept);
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
