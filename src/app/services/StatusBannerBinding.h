#pragma once

#include <functional>

class AppState;
class QWidget;
class StatusBannerView;

// The status banner over the panes, following the application state's message and time-out and
// clearing both when the time-out runs out.
namespace StatusBannerBinding {
// `callLater` none: a single-shot timer of the banner.
StatusBannerView *makeBanner(AppState &state, QWidget *parent,
                             std::function<void(int delayMs, std::function<void()> call)> callLater = {});
} // namespace StatusBannerBinding
