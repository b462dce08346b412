#pragma once

#include "CommandLineOptions.h"
#include "EditorViews.h"

#include <QWidget>

class QLabel;
class TLogoAnimation;

namespace editor {

// The editor's black full-screen background: the password gate, then the catalogue window; closes itself
// when they are done.
class TfBackGround : public QWidget
{
    Q_OBJECT

public:
    TfBackGround(TCommandLineOptions* commandLine, TEditorViews views, QWidget* parent = nullptr);

    // Whether the gate let the teacher in (once the show has run).
    bool AccessGranted() const { return m_granted; }

signals:
    void Finished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    QLabel* lbTitle;
    TLogoAnimation* anLogo;
    TCommandLineOptions* m_commandLine;
    TEditorViews m_views;
    bool m_started = false;
    bool m_granted = false;
};

} // namespace editor
