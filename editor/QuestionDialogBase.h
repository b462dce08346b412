#pragma once

#include "Cp1251.h"
#include "Cp1251TextEdit.h"

#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QSpinBox>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSlider;
class QStatusBar;

namespace editor {

class TfAnswers;

// A radio group whose item index is the checked button's place.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QList<QAbstractButton*> Buttons() const;

signals:
    void Clicked();

private:
    QButtonGroup* m_buttons;
};

// The count control: an up-down whose text is the read-only field "eCount".
class TUpDown : public QSpinBox
{
public:
    explicit TUpDown(QWidget* parent);
};

// The texts and settings in which the two question windows differ.
struct TQuestionWindowTexts
{
    QString memoHint;
    int memoHeight = 89;
    QString imageHint;    // the group box's hint and the picture's
    QString imageBoxHint; // empty: as imageHint
    QString openHint;
    QString typeHint;
    QString priorityBoxName;
    QString priorityHint;
    QString trackHint;
    QString answersBoxName;
    QString answersHint;
    int answersWidth = 384;
    int priorX = 224;
    QString countHint;
    int countMin = 0;
    int timeStart = 5;
    QString saveHint;
    QString cancelHint;
};

// What the test editor window and the new question dialog share: the controls of one question and their
// handlers, the validation, the time label, the picture fitting, the count rule and the status bar hints.
// Each window lays the controls out and adds what is its own.
class TQuestionDialogBase : public QDialog
{
    Q_OBJECT

public:
    // Checks the question in the controls; shows the message of the first failed check.
    bool ValidateQuestion();
    // Fits the picture into its frame.
    void SetBmpPosition();

    void eCountChange();
    void rgrTypeClick();
    void trbPriorityChange();
    void cbTimeLimitClick();
    void tbTimeLimitChange();
    virtual void imgQuestClick() = 0;
    virtual void btnDelBmpClick() = 0;
    virtual void btnSaveClick() = 0;
    virtual void btnCancelClick() = 0;

    TfAnswers* Answers() const { return fAnswers; }

protected:
    TQuestionDialogBase(QWidget* parent, const TQuestionWindowTexts& texts);

    // False while the window has no question in its controls.
    virtual bool hasQuestion() const { return true; }
    // Keys the window sees before its controls; true when taken.
    virtual bool FormKeyDown(const QKeyEvent& key) = 0;

    // The picture and its two buttons.
    QWidget* pictureArea();
    QGroupBox* answersBox();
    QGroupBox* timeLimitBox();
    QGroupBox* priorityBox();
    QWidget* saveCancelRow();
    // The focus order of the window's own controls, as they stand on the screen; the answer rows come in
    // after rowsAfter.
    void setTabChain(const QList<QWidget*>& chain, QWidget* rowsAfter);

    void setHint(QWidget* control, const QString& hint);
    // Loads the file into the picture control and fits it; false, with nothing changed, when it cannot be read.
    bool loadPicture(const QString& path);
    void setImageInfo(const QString& text);
    void showPicture(bool shown);
    // The picture dialog of both windows.
    QString askPicture(const QString& startFolder);
    // The question before closing without saving; true for OK.
    bool confirmCancel();
    // The text control's text, its line breaks as "\n".
    QString memoText() const;
    // The question text as it is stored.
    AnsiString questionText() const;
    void setQuestionText(const AnsiString& text);
    void setCount(int count);

    bool eventFilter(QObject* watched, QEvent* event) override;

    bool CountUpdating = false;

    TCp1251TextEdit* mmoCurQuestion;
    QGroupBox* gbImage;
    QLabel* lblImgInfo;
    QLabel* imgQuest;
    QPushButton* btnOpenBmp;
    QPushButton* btnDelBmp;
    TRadioGroup* rgrType;
    QGroupBox* gbPriority;
    QSlider* trbPriority;
    QLabel* lbTrack;
    QGroupBox* gbAnswers;
    QLabel* lbVariant;
    QLabel* lbPrior;
    TfAnswers* fAnswers;
    QWidget* pnlCount;
    QLabel* Label1;
    TUpDown* udCount;
    QGroupBox* gbTimeLimit;
    QCheckBox* cbTimeLimit;
    QSlider* tbTimeLimit;
    QLabel* lbTimeLimit;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    QStatusBar* StatusBar;
    QLabel* m_statusPanel;

private:
    QImage m_picture;
    QHash<QObject*, QString> m_hints;
};

} // namespace editor
