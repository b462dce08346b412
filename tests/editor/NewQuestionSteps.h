/*
 * Fills an open new question dialog through its named widgets and looks up a question in a test
 * afterwards. FillNewQuestion ends with F2, so the extra act has to finish before that key. The
 * caller keeps the dialog and the test; QuestionOfKind returns a reference into the test.
 */
#pragma once

#include "ModalDriver.h"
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

// Fills a new question dialog as a teacher would: text, kind, rows as (text, value), the extra act, then F2.
inline void FillNewQuestion(editor::TfNewQuestDialog& d, const QString& text, int kind,
                            const QList<std::pair<QString, int>>& rows,
                            const std::function<void(editor::TfNewQuestDialog&)>& extra)
{
    TypeText(Control<QPlainTextEdit>(&d, "mmoCurQuestion"), text);
    d.findChild<QWidget*>(QStringLiteral("rgrType"))->findChildren<QRadioButton*>().at(kind)->click();
    Control<QSpinBox>(&d, "udCount")->setValue(static_cast<int>(rows.size()));
    // Widget names count from 1 and the list from 0: rows.at(0) goes to Edit1 and TrackBar1.
    for (int n = 1; n <= rows.size(); ++n) {
        TypeText(Control<QLineEdit>(&d, ("Edit" + std::to_string(n)).c_str()), rows.at(n - 1).first);
        Control<QSlider>(&d, ("TrackBar" + std::to_string(n)).c_str())->setValue(rows.at(n - 1).second);
    }
    if (extra)
        extra(d);
    QTest::keyClick(Control<QPlainTextEdit>(&d, "mmoCurQuestion"), Qt::Key_F2);
}

// The first question of the kind in the test.
inline const TTestQuestion& QuestionOfKind(const TTest& test, quint8 kind)
{
    for (const TTestQuestion& q : test.Questions)
        if (q.Kind == kind)
            return q;
    // Records the failure without stopping, since a function that returns a value cannot use a
    // fatal assertion; first() then still needs a test with at least one question.
    ADD_FAILURE() << "no question of kind " << int(kind);
    return test.Questions.first();
}
