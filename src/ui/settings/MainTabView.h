#pragma once

#include <QWidget>

// The Main tab: the account section, the shortcut editor, the microphone and the transcription
// languages, stacked with dividers between them. Only the shortcut editor grows with the window; the
// languages keep 60 px. The panes are built by the main window and only placed here.
class MainTabView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLanguagesHeight = 60;

    // Takes ownership of the four panes; any may be null (left out).
    MainTabView(QWidget *loginAndRegistrationView, QWidget *hotKeyEditorView, QWidget *selectMicrophoneView,
                QWidget *serverVariablesView, QWidget *parent = nullptr);

    QWidget *loginAndRegistrationView() const { return m_login; }
    QWidget *hotKeyEditorView() const { return m_hotKeyEditor; }
    QWidget *selectMicrophoneView() const { return m_selectMicrophone; }
    QWidget *serverVariablesView() const { return m_serverVariables; }

private:
    QWidget *m_login;
    QWidget *m_hotKeyEditor;
    QWidget *m_selectMicrophone;
    QWidget *m_serverVariables;
};
