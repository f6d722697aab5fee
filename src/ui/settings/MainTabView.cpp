/*
 * Stacks the settings panes passed to the constructor in one column, in a fixed order, each
 * wrapped in a padded box with its own object name. Each pane after the first present one is
 * preceded by a sunken horizontal line, and null panes are skipped with no divider.
 */
#include "ui/settings/MainTabView.h"

#include <QFrame>
#include <QVBoxLayout>

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Wraps a pane in the padding it has in the column.
QWidget *padded(QWidget *pane, const QMargins &margins, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    // Reparenting hands ownership of the pane to the box.
    pane->setParent(box);
    layout->addWidget(pane);
    return box;
}

} // namespace

MainTabView::MainTabView(QWidget *loginAndRegistrationView, QWidget *hotKeyEditorView, QWidget *selectMicrophoneView,
                         QWidget *serverVariablesView, QWidget *parent)
    : QWidget(parent), m_login(loginAndRegistrationView), m_hotKeyEditor(hotKeyEditorView),
      m_selectMicrophone(selectMicrophoneView), m_serverVariables(serverVariablesView)
{
    setObjectName(QStringLiteral("main-tab-view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // `first` keeps a divider from going above the first pane that exists, whichever pane that is.
    bool first = true;
    const auto add = [&](QWidget *pane, const char *identity, const QMargins &margins, int stretch) {
        if (!pane)
            return;
        if (!first)
            column->addWidget(divider(this));
        first = false;
        QWidget *box = padded(pane, margins, this);
        box->setObjectName(QString::fromLatin1(identity));
        column->addWidget(box, stretch);
    };
    // Only the hot-key editor gets stretch 1, so it takes the spare height.
    add(m_login, "login-registration-view", QMargins(14, 24, 0, 0), 0);
    add(m_hotKeyEditor, "hotkey-editor-view", QMargins(7, 0, 0, 0), 1);
    add(m_selectMicrophone, "select-microphone-view", QMargins(11, 2, 10, 0), 0);
    if (m_serverVariables) {
        // The server variables pane is fixed to kLanguagesHeight before it is wrapped.
        m_serverVariables->setFixedHeight(kLanguagesHeight);
        add(m_serverVariables, "server-variables-view", QMargins(12, 2, 0, 12), 0);
    }
    // Without the hot-key editor nothing stretches, so a trailing stretch keeps the panes at the
    // top.
    if (!m_hotKeyEditor)
        column->addStretch(1);
}
