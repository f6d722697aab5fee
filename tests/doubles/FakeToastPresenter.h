#pragma once

#include "core/alerts/ToastPresenter.h"

#include <QStringList>

#include <vector>

// Records what the toast code asks of the delegate's toast windows.
class FakeToastPresenter final : public ToastPresenter {
public:
    QStringList calls; // "remove", "show"
    std::vector<ODLToastRequest> shown;

    void removeODLToast() override { calls.append(QStringLiteral("remove")); }
    void showOnEveryScreen(const ODLToastRequest &request) override
    {
        calls.append(QStringLiteral("show"));
        shown.push_back(request);
    }
};
