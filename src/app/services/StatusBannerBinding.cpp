/*
 * Builds the status banner for a parent widget and ties it to the application state. The banner's
 * hooks write back into the state, and the state's change signal makes the banner follow the
 * current message and time-out.
 */
#include "app/services/StatusBannerBinding.h"

#include "app/AppState.h"
#include "support/StatusBannerView.h"

#include <QPointer>

namespace StatusBannerBinding {

StatusBannerView *makeBanner(AppState &state, QWidget *parent,
                             std::function<void(int delayMs, std::function<void()> call)> callLater)
{
    // A guarded pointer, so the banner's hooks do nothing once the state object is gone instead of
    // writing into a destroyed one.
    QPointer<AppState> owner(&state);
    auto *banner = new StatusBannerView(StatusBannerView::Hooks{[owner](bool showing) {
                                                                    if (owner)
                                                                        owner->setIsShowingBanner(showing);
                                                                },
                                                                [owner] {
                                                                    if (owner)
                                                                        owner->clearStatusBanner();
                                                                },
                                                                std::move(callLater)},
                                        parent);
    QObject::connect(&state, &AppState::statusBannerChanged, banner, [banner, &state] {
        banner->follow(state.statusBannerViewMessage(), state.statusBannerViewTimeoutSeconds());
    });
    // Follows once right away, so a message set before the banner existed shows without waiting
    // for the next change.
    banner->follow(state.statusBannerViewMessage(), state.statusBannerViewTimeoutSeconds());
    return banner;
}

} // namespace StatusBannerBinding
