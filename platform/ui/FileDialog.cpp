#include "FileDialog.h"

#include "PictureLoader.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>

#include <deque>
#include <utility>

namespace {

struct ScriptState
{
    bool active = false;
    std::deque<std::function<QString(const FileDialogScript::Asked&)>> answers;
    std::deque<QString> selectedFilters;
    QList<FileDialogScript::Asked> asked;
    QString presetName; // of the save dialog being asked
};

ScriptState& script()
{
    static ScriptState state;
    return state;
}

QString scripted(FileDialogScript::Kind kind, QWidget* owner, const QString& title, const QString& filter,
                 const QString& startFolder, QString* selectedFilter)
{
    ScriptState& state = script();
    FileDialogScript::Asked asked{kind,        owner,
                                  title,       filter,
                                  startFolder, selectedFilter ? *selectedFilter : QString(),
                                  QString(),   std::exchange(state.presetName, QString())};
    if (!state.answers.empty()) {
        auto hook = std::move(state.answers.front());
        state.answers.pop_front();
        QString chosenFilter = std::move(state.selectedFilters.front());
        state.selectedFilters.pop_front();
        asked.answer = hook(asked);
        if (selectedFilter && !chosenFilter.isNull())
            *selectedFilter = chosenFilter;
    }
    state.asked.append(asked);
    return asked.answer;
}

// Qt's own dialog everywhere, so the look is the same on every desktop.
void prepare(QFileDialog& dialog, const QString& filter)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
}

// The chosen file, or nothing; the filter it was chosen under, where the caller asks for it.
QString run(QFileDialog& dialog, QString* selectedFilter = nullptr)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

// The preview beside the file list of the picture dialog.
class PicturePreview : public QLabel
{
public:
    explicit PicturePreview(QWidget* parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("imgPreview"));
        setFixedSize(200, 200);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::StyledPanel);
    }

    void showFile(const QString& path)
    {
        QImage image;
        if (QFileInfo(path).isFile() && LoadPicture(path, image) && !image.isNull()) {
            QImage fitted = image.width() > width() || image.height() > height()
                                ? image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                : image;
            setPixmap(QPixmap::fromImage(fitted));
        } else {
            clear();
        }
    }
};

} // namespace

QString DialogStartFolder(const QString& folder)
{
    static const QRegularExpression driveRoot(QStringLiteral("^[A-Za-z]:[\\\\/]?$"));
    if (folder.isEmpty() || driveRoot.match(folder).hasMatch() || !QFileInfo(folder).isDir())
        return QDir::homePath();
    return folder;
}

QString AskOpenFileName(QWidget* owner, const QString& title, const QString& filter, const QString& startFolder,
                        QString* selectedFilter)
{
    const QString start = DialogStartFolder(startFolder);
    if (script().active)
        return scripted(FileDialogScript::Kind::Open, owner, title, filter, start, selectedFilter);
    QFileDialog dialog(owner, title, start);
    prepare(dialog, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    return run(dialog, selectedFilter);
}

QString AskSaveFileName(QWidget* owner, const QString& title, const QString& filter, const QString& startFolder,
                        const QString& defaultSuffix, QString* selectedFilter)
{
    return AskSaveFileNameFor(owner, title, filter, startFolder, QString(), defaultSuffix, selectedFilter);
}

QString AskSaveFileNameFor(QWidget* owner, const QString& title, const QString& filter, const QString& startFolder,
                           const QString& fileName, const QString& defaultSuffix, QString* selectedFilter)
{
    const QString start = DialogStartFolder(startFolder);
    if (script().active) {
        script().presetName = fileName;
        return scripted(FileDialogScript::Kind::Save, owner, title, filter, start, selectedFilter);
    }
    QFileDialog dialog(owner, title, start);
    prepare(dialog, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A filter of one extension ("Таблица CSV (*.csv)") gives a name typed bare that extension.
    const auto suffixFor = [defaultSuffix](const QString& chosen) {
        static const QRegularExpression one(QStringLiteral("\\(\\*\\.(\\w+)\\)$"));
        const QRegularExpressionMatch match = one.match(chosen);
        return match.hasMatch() ? match.captured(1) : defaultSuffix;
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixFor](const QString& chosen) { dialog.setDefaultSuffix(suffixFor(chosen)); });
    dialog.setDefaultSuffix(defaultSuffix);
    if (selectedFilter && !selectedFilter->isEmpty()) {
        dialog.selectNameFilter(*selectedFilter);
        dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
    }
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    return run(dialog, selectedFilter);
}

QString AskPictureFileName(QWidget* owner, const QString& title, const QString& filter, const QString& startFolder)
{
    const QString start = DialogStartFolder(startFolder);
    if (script().active)
        return scripted(FileDialogScript::Kind::Picture, owner, title, filter, start, nullptr);
    QFileDialog dialog(owner, title, start);
    prepare(dialog, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* preview = new PicturePreview(&dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &PicturePreview::showFile);
    return run(dialog);
}

namespace FileDialogScript {

void begin()
{
    ScriptState& state = script();
    state.active = true;
    state.answers.clear();
    state.selectedFilters.clear();
    state.asked.clear();
}

void end()
{
    ScriptState& state = script();
    state.active = false;
    state.answers.clear();
    state.selectedFilters.clear();
}

bool active()
{
    return script().active;
}

void answer(const QString& path)
{
    answerWith([path](const Asked&) { return path; });
}

void answer(const QString& path, const QString& selectedFilter)
{
    ScriptState& state = script();
    state.answers.push_back([path](const Asked&) { return path; });
    state.selectedFilters.push_back(selectedFilter);
}

void cancel()
{
    answerWith([](const Asked&) { return QString(); });
}

void answerWith(std::function<QString(const Asked&)> hook)
{
    ScriptState& state = script();
    state.answers.push_back(std::move(hook));
    state.selectedFilters.push_back(QString());
}

qsizetype pendingAnswers()
{
    return static_cast<qsizetype>(script().answers.size());
}

QList<Asked> asked()
{
    return script().asked;
}

void clearAsked()
{
    script().asked.clear();
}

} // namespace FileDialogScript
