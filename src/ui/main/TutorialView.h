#pragma once

#include "support/UsabilityWarning.h"
#include "ui/main/UserTutorialItem.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class UsabilityManager;

// The content of the tutorial window: what a missing permission is for on this desktop, a picture
// of where to look, "Cancel" and "Continue". "Continue" asks again for the permission and closes
// the window; the window also closes by itself once the usability check no longer reports it.
class TutorialView : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        // Asks for the permission again (and re-runs the usability check).
        std::function<void(UserTutorialItem item)> requestAccess;
        // AppDelegate::closeTutorialWindow().
        std::function<void()> close;
    };

    static constexpr int kMinimumWidth = 640;
    static constexpr int kMinimumHeight = 480;

    TutorialView(UserTutorialItem item, UsabilityManager &usabilityManager, Hooks hooks, QWidget *parent = nullptr);

    UserTutorialItem item() const { return m_item; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *explanationLabel() const { return m_explanation; }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *continueButton() const { return m_continue; }

    static QString title(UserTutorialItem item);
    static QString explanation(UserTutorialItem item);
    static QString hint(UserTutorialItem item);
    // The picture's resource: the base name followed by "_Light", whatever the appearance.
    static QString imageResource(UserTutorialItem item);
    static UsabilityWarning warning(UserTutorialItem item);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void closeTutorial();

    UserTutorialItem m_item;
    UsabilityManager &m_usabilityManager;
    Hooks m_hooks;
    QLabel *m_title;
    QLabel *m_explanation;
    QLabel *m_hint;
    QPushButton *m_cancel;
    QPushButton *m_continue;
    bool m_logged = false;
    bool m_closing = false;
};
