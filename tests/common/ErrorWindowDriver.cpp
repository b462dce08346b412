#include "ErrorWindowDriver.h"

#include "ExeptionFormUnit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

ErrorWindowWatch::ErrorWindowWatch(std::function<void(TfException*)> act, TfException* skip)
    : m_act(std::move(act)), m_skip(skip)
{
    // Every pass of whatever event loop runs; no clock involved.
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

ErrorWindowWatch::~ErrorWindowWatch() = default;

void ErrorWindowWatch::poll()
{
    auto* window = qobject_cast<TfException*>(QApplication::activeModalWidget());
    if (!window || window == m_skip)
        return;
    m_timer.stop();
    m_fired = true;
    m_act(window);
}

void ClickButton(TfException* window, const char* name)
{
    auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

QString DescriptionOf(const TfException* window)
{
    const auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("mmInfo"));
    return memo ? memo->toPlainText() : QString();
}
