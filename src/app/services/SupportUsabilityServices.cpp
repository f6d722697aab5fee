/*
 * Wires the usability warnings, their banners and the problem-report pane to the application
 * shell. The usability manager and the preferences bridge are each made on first call and then
 * kept. The manager re-checks usability whenever the sound server's sources change. Attaching to a
 * content view installs a report factory with a one-thread gathering pool and creates both banners
 * as children of the view. A placer then keeps the banners over the pane area.
 */
#include "app/services/SupportUsabilityServices.h"

#include "app/AppDelegate.h"
#include "app/AppPermissionHelper.h"
#include "app/AppState.h"
#include "app/services/SendReportEnvironment.h"
#include "app/services/StatusBannerBinding.h"
#include "audio/AudioPlatform.h"
#include "platform/AudioSources.h"
#include "support/LegacyPreferencesBridge.h"
#include "support/SendReportView.h"
#include "support/StatusBannerView.h"
#include "support/UsabilityBannerView.h"
#include "support/UsabilityManager.h"
#include "ui/main/ContentView.h"
#include "ui/main/SidebarView.h"
#include "ui/main/UserTutorialItem.h"

#include <QEvent>
#include <QPointer>
#include <QThreadPool>

namespace {

// Maps each usability warning to its tutorial page. The return after the switch runs only for a
// value outside the enum, and then falls back to the accessibility page.
UserTutorialItem tutorialItemFor(UsabilityWarning warning)
{
    switch (warning) {
    case UsabilityWarning::microphone:
        return UserTutorialItem::microphone;
    case UsabilityWarning::accessibility:
        return UserTutorialItem::accessibility;
    case UsabilityWarning::screenCapture:
        return UserTutorialItem::screenCapture;
    }
    return UserTutorialItem::accessibility;
}

// Translates the shell-facing warning enum to the support subsystem's one, case by case. A value
// outside the enum falls back to screen capture.
UsabilityWarning warningFor(UsabilityServices::Warning warning)
{
    switch (warning) {
    case UsabilityServices::Warning::microphone:
        return UsabilityWarning::microphone;
    case UsabilityServices::Warning::accessibility:
        return UsabilityWarning::accessibility;
    case UsabilityServices::Warning::screenCapture:
        return UsabilityWarning::screenCapture;
    }
    return UsabilityWarning::screenCapture;
}

// Keeps both banners over the pane area of the content view, whatever its size.
class BannerPlacer : public QObject {
public:
    // Parented to the content view, so the placer is destroyed with it. It filters the view's own
    // events and places the banners at once, so they start in position.
    BannerPlacer(ContentView &content, StatusBannerView &status, UsabilityBannerView &usability)
        : QObject(&content), m_content(&content), m_status(&status), m_usability(&usability)
    {
        content.installEventFilter(this);
        place();
    }

    void place()
    {
        // The guarded pointers go null when their widget is destroyed, and placing then stops.
        if (!m_content || !m_status || !m_usability)
            return;
        // The pane area starts right of the sidebar, if any. For example, a 900-wide view with a
        // 200-wide sidebar gives an area from x 200, 700 wide. The status banner then sits at x
        // 216 and is 668 wide.
        const int left = m_content->sidebar() ? m_content->sidebar()->width() : 0;
        const QRect area(left, 0, std::max(0, m_content->width() - left), m_content->height());
        constexpr int margin = 16;
        m_status->setGeometry(area.x() + margin, area.y() + StatusBannerView::kOffsetDown,
                              std::max(0, area.width() - 2 * margin), StatusBannerView::kHeight);
        m_status->raise();
        m_usability->placeIn(area);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Resize, show and layout requests can each change the view's size or the sidebar's width,
        // so each one re-places. The event still passes on.
        if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                                     event->type() == QEvent::LayoutRequest))
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<ContentView> m_content;
    QPointer<StatusBannerView> m_status;
    QPointer<UsabilityBannerView> m_usability;
};

} // namespace

SupportUsabilityServices::SupportUsabilityServices() = default;
SupportUsabilityServices::~SupportUsabilityServices() = default;

// Const, yet it creates the manager on first call through the mutable pointer. Later calls return
// the same one, so the source connections are made only once.
UsabilityManager &SupportUsabilityServices::manager() const
{
    if (!m_manager) {
        m_manager = std::make_unique<UsabilityManager>(UsabilityManager::Probes{
            [] { return AppPermissionHelper::micPermissions(); },
            [] { return AppPermissionHelper::isAccesibiltyEnabled(false); },
        });
        // The sound server answers after start-up and may come and go: each change is a new answer.
        AudioSources &sources = AudioPlatform::shared().sources();
        UsabilityManager *manager = m_manager.get();
        const auto recheck = [manager] { manager->checkUsability(); };
        // The manager is the connection context, so these connections end when the manager is
        // destroyed.
        QObject::connect(&sources, &AudioSources::ready, manager, recheck);
        QObject::connect(&sources, &AudioSources::lost, manager, recheck);
        QObject::connect(&sources, &AudioSources::sourceAdded, manager, recheck);
        QObject::connect(&sources, &AudioSources::sourceRemoved, manager, recheck);
    }
    return *m_manager;
}

LegacyPreferencesBridge &SupportUsabilityServices::bridge()
{
    if (!m_bridge) {
        LegacyPreferencesBridge::Hooks hooks;
        hooks.setStatusBanner = [](const QString &message, std::optional<double> timeoutSeconds) {
            AppState::shared().setStatusBannerViewMessage(message);
            AppState::shared().setStatusBannerViewTimeoutSeconds(timeoutSeconds);
        };
        hooks.isAccessibilityEnabled = [] { return AppPermissionHelper::isAccesibiltyEnabled(false); };
        hooks.registerEventTap = [](bool userTriggered) {
            if (AppDelegate *delegate = AppDelegate::shared())
                delegate->services().hotKeys->registerEventTap(userTriggered);
        };
        // Captures this: the bridge is owned by this object and destroyed with it.
        hooks.checkUsability = [this] { checkUsability(); };
        hooks.observeAccessibilityApiNotification = [](std::function<void()> handler) {
            AppPermissionHelper::observeAccessibilityApiNotification(std::move(handler));
        };
        m_bridge = std::make_unique<LegacyPreferencesBridge>(std::move(hooks));
    }
    return *m_bridge;
}

void SupportUsabilityServices::checkUsability()
{
    manager().checkUsability();
}

bool SupportUsabilityServices::isWarningActive(Warning warning) const
{
    return manager().isActive(warningFor(warning));
}

void SupportUsabilityServices::ensurePreferencesBridge()
{
    bridge();
}

void SupportUsabilityServices::requestMicrophoneAccess()
{
    // No system prompt on Linux: the answer is what the sound server offers now.
    const bool granted = AppPermissionHelper::micPermissions();
    // Hands the current answer on, then re-checks so the microphone warning reflects it.
    AppPermissionHelper::requestMicPermissions(granted);
    checkUsability();
}

void SupportUsabilityServices::attachToContentView(ContentView &content)
{
    // Every report pane gathers its archives on this one thread: a pane opened again while the last
    // one still gathers waits for it instead of working over the same files.
    auto *gatherPool = new QThreadPool(&content);
    gatherPool->setMaxThreadCount(1);
    // Each call of the factory makes a new report pane with a fresh environment. All panes share
    // the same pool, which the content view owns.
    content.setSendReportFactory([gatherPool] {
        SendReportView::Environment environment = makeSendReportEnvironment();
        environment.gatherPool = gatherPool;
        return new SendReportView(std::move(environment));
    });

    StatusBannerView *status = StatusBannerBinding::makeBanner(AppState::shared(), &content);
    auto *usability = new UsabilityBannerView(
        manager(),
        [](UsabilityWarning warning) {
            if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
                delegate->openTutorialFor(tutorialItemFor(warning));
        },
        UsabilityBannerView::defaultPadding, &content);
    // Not kept: the placer is a child of the content view and lives as long as the view.
    new BannerPlacer(content, *status, *usability);
}
