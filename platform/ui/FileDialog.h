#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// Every open, save and picture dialog of the suite goes through here, so that tests answer them.
// Each returns the chosen path, or an empty string when the user cancelled.

// A file to open. Filters are Qt name filters separated by ";;" ("Тесты (*.tst);;Все файлы (*.*)").
// selectedFilter, when given, presets the filter and receives the one the user left chosen.
QString AskOpenFileName(QWidget* owner, const QString& title, const QString& filter, const QString& startFolder,
                        QString* selectedFilter = nullptr);

// A file to save; asks before overwriting an existing one. defaultSuffix is added to a name typed without
// one; selectedFilter, when given, presets the filter and receives the one the user left chosen.
QString AskSaveFileName(QWidget* owner, const QString& title, const QString& filter, const QString& startFolder,
                        const QString& defaultSuffix = {}, QString* selectedFilter = nullptr);

// As AskSaveFileName, with the file name box preset to fileName.
QString AskSaveFileNameFor(QWidget* owner, const QString& title, const QString& filter, const QString& startFolder,
                           const QString& fileName, const QString& defaultSuffix = {},
                           QString* selectedFilter = nullptr);

// A picture to open, with a preview of the highlighted file drawn by the suite's picture loader.
QString AskPictureFileName(QWidget* owner, const QString& title, const QString& filter, const QString& startFolder);

// The folder a dialog starts in: a bare drive root of the old platform ("C:\", "c:\", "C:") is the user's
// home folder; an empty or missing folder is the home folder too.
QString DialogStartFolder(const QString& folder);

// Test mode: no dialog is shown; each takes the next scripted answer (cancel when the script is empty)
// and is recorded.
namespace FileDialogScript {

enum class Kind
{
    Open,
    Save,
    Picture
};

struct Asked
{
    Kind kind = Kind::Open;
    QWidget* owner = nullptr;
    QString title;
    QString filter;
    QString startFolder; // as the dialog would start, after DialogStartFolder
    QString selectedFilter;
    QString answer;     // empty: cancelled
    QString presetName; // the file name a save dialog was preset to
};

void begin();
void end();
bool active();

// Queues the path the next dialog returns.
void answer(const QString& path);
// Queues a path with the filter the user left chosen (save and open dialogs that ask for it).
void answer(const QString& path, const QString& selectedFilter);
// Queues a cancelled dialog.
void cancel();
// Queues a hook run when the next dialog comes up; it returns the path (empty to cancel).
void answerWith(std::function<QString(const Asked&)> hook);
qsizetype pendingAnswers();

QList<Asked> asked();
void clearAsked();

} // namespace FileDialogScript
