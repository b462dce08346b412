#pragma once

#include "NewQuestDialogFormUnit.h"
#include "TestModel.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

template <class T>
T* NamedChild(QWidget& window, const std::string& name)
{
    T* found = window.findChild<T*>(QString::fromStdString(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Fills a new question dialog as a teacher would: text, kind, rows as (text, value), the extra act, then F2.
inline void FillNewQuestion(editor::TfNewQuestDialog& d, const QString& text, int kind,
                            const QList<std::pair<QString, int>>& rows,
                            const std::function<void(editor::TfNewQuestDialog&)>& extra)
{
    TypeText(NamedChild<QPlainTextEdit>(d, "mmoCurQuestion"), text);
    d.findChild<QWidget*>(QStringLiteral("rgrType"))->findChildren<QRadioButton*>().at(kind)->click();
    NamedChild<QSpinBox>(d, "udCount")->setValue(static_cast<int>(rows.size()));
    for (int n = 1; n <= rows.size(); ++n) {
        TypeText(NamedChild<QLineEdit>(d, "Edit" + std::to_string(n)), rows.at(n - 1).first);
        NamedChild<QSlider>(d, "TrackBar" + std::to_string(n))->setValue(rows.at(n - 1).second);
    }
    if (extra)
        extra(d);
    QTest::keyClick(NamedChild<QPlainTextEdit>(d, "mmoCurQuestion"), Qt::Key_F2);
}

// The first question of the kind in the test.
inline const TTestQuestion& QuestionOfKind(const TTest& test, quint8 kind)
{
    for (const TTestQuestion& q : test.Questions)
        if (q.Kind == kind)
            return q;
    ADD_FAILURE() << "no question of kind " << int(kind);
    return test.Questions.first();
}
