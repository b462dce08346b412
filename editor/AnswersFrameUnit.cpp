#include "AnswersFrameUnit.h"

#include "Cp1251Validator.h"
#include "SinonimsFormUnit.h"
#include "VelmApplication.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace editor {

namespace {

constexpr int kFirstTop = 10;
constexpr int kRowStep = 30;
constexpr int kRowHeight = 20;
constexpr int kMaxValue = 10;

QString rowName(const char* prefix, int n)
{
    return QLatin1String(prefix) + QString::number(n);
}

} // namespace

TfAnswers::TfAnswers(QWidget* parent) : QScrollArea(parent), m_host(new QWidget)
{
    setObjectName(QStringLiteral("fAnswers"));
    setFrameShape(QFrame::NoFrame);
    // The rows take the focus; the frame itself is no stop of Tab (a focused row is scrolled into view).
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    m_host->setObjectName(QStringLiteral("rowsHost"));
    setWidget(m_host);
    resizeHost();
}

TfAnswers::~TfAnswers() = default;

void TfAnswers::AddRow(const AnsiString& text, qint16 value)
{
    const int n = RowCount() + 1;
    // The rows are laid out for the frame's width when they are made and stay there.
    const int w = width();
    const int top = m_rows.isEmpty() ? kFirstTop : m_rows.last().edit->y() + kRowStep;

    TRow row;
    row.label = new QLabel(QString::number(n), m_host);
    row.label->setObjectName(rowName("Label", n));
    row.label->adjustSize();
    row.label->move(20, top + (kRowHeight - row.label->height()) / 2);

    row.edit = new QLineEdit(FromCp1251(text), m_host);
    row.edit->setObjectName(rowName("Edit", n));
    row.edit->setProperty("Tag", n);
    row.edit->setValidator(new TCp1251Validator(row.edit));
    QPalette yellow = row.edit->palette();
    yellow.setColor(QPalette::Base, QColor(255, 255, 170));
    row.edit->setPalette(yellow);
    row.edit->setGeometry(40, top, w - 209, kRowHeight);
    row.edit->setCursorPosition(0);

    row.button = new QPushButton(QStringLiteral("..."), m_host);
    row.button->setObjectName(rowName("Button", n));
    row.button->setProperty("Tag", n);
    row.button->setAutoDefault(false);
    row.button->setGeometry(w - 169, top, 20, kRowHeight);
    row.button->setVisible(m_showSynonymButtons);
    ConnectGuarded(row.button, &QPushButton::clicked, this,
                   [this, button = row.button] { ButtonClick(button->property("Tag").toInt()); });

    row.trackBar = new QSlider(Qt::Horizontal, m_host);
    row.trackBar->setObjectName(rowName("TrackBar", n));
    row.trackBar->setProperty("Tag", n);
    row.trackBar->setRange(-kMaxValue, kMaxValue);
    row.trackBar->setPageStep(1);
    row.trackBar->setGeometry(w - 149, top, 109, kRowHeight);
    row.trackBar->setValue(value);

    row.valueLabel = new QLabel(QString::number(row.trackBar->value()), m_host);
    row.valueLabel->setObjectName(rowName("trLabel", n));
    row.valueLabel->setMinimumWidth(row.valueLabel->fontMetrics().horizontalAdvance(QStringLiteral("-10")));
    row.valueLabel->adjustSize();
    row.valueLabel->move(w - 39, top + (kRowHeight - row.valueLabel->height()) / 2);
    ConnectGuarded(row.trackBar, &QSlider::valueChanged, row.valueLabel,
                   [label = row.valueLabel](int position) { label->setText(QString::number(position)); });

    // Within a row the focus goes text, track bar, button; then on to the next row. A row made later would
    // otherwise come last in the window, after its Save and Cancel.
    QWidget* previous = m_rows.isEmpty() ? m_tabAnchor : static_cast<QWidget*>(m_rows.last().button);
    if (previous)
        setTabOrder(previous, row.edit);
    setTabOrder(row.edit, row.trackBar);
    setTabOrder(row.trackBar, row.button);

    m_rows.append(row);
    resizeHost();
    for (QWidget* c : {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.edit),
                       static_cast<QWidget*>(row.trackBar), static_cast<QWidget*>(row.valueLabel)})
        c->show();
}

void TfAnswers::DeleteLastRow()
{
    if (m_rows.isEmpty())
        return;
    const TRow row = m_rows.takeLast();
    // The row's button may be the one whose click is being handled: let its controls go afterwards.
    for (QWidget* c :
         {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.edit), static_cast<QWidget*>(row.button),
          static_cast<QWidget*>(row.trackBar), static_cast<QWidget*>(row.valueLabel)}) {
        c->hide();
        c->setObjectName(QString());
        c->setParent(nullptr);
        c->deleteLater();
    }
    resizeHost();
}

void TfAnswers::ClearRows()
{
    while (!m_rows.isEmpty())
        DeleteLastRow();
}

AnsiString TfAnswers::RowText(int n) const
{
    if (n < 1 || n > RowCount())
        return {};
    return ToCp1251(m_rows.at(n - 1).edit->text());
}

qint16 TfAnswers::RowValue(int n) const
{
    if (n < 1 || n > RowCount())
        return 0;
    return static_cast<qint16>(m_rows.at(n - 1).trackBar->value());
}

void TfAnswers::SetSynonymButtons(bool visible)
{
    m_showSynonymButtons = visible;
    for (const TRow& row : m_rows)
        row.button->setVisible(visible);
}

void TfAnswers::LoadAnswers(const TAnswers& answers)
{
    ClearRows();
    for (const TAnswer& answer : answers)
        AddRow(answer.Text, answer.Value);
}

TAnswers TfAnswers::ReadAnswers() const
{
    return AnswersFromRows(Rows());
}

QList<TRowEntry> TfAnswers::Rows() const
{
    QList<TRowEntry> rows;
    rows.reserve(m_rows.size());
    for (int n = 1; n <= RowCount(); ++n)
        rows.append({RowText(n), RowValue(n)});
    return rows;
}

void TfAnswers::ButtonClick(int n)
{
    if (n < 1 || n > RowCount())
        return;
    TfSinonims editor(this);
    editor.LoadSynonyms(RowText(n));
    if (editor.EditSynonyms() && n <= RowCount())
        m_rows.at(n - 1).edit->setText(FromCp1251(editor.JoinSynonyms()));
}

void TfAnswers::resizeHost()
{
    const int bottom = m_rows.isEmpty() ? 0 : m_rows.last().edit->y() + kRowStep;
    m_host->resize(width(), bottom);
}

} // namespace editor
