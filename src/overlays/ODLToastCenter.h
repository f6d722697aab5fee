#pragma once

#include "core/alerts/ToastPresenter.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <vector>

class ODLToastWindowController;

// Holds the open toast windows, one per screen, and closes them together. The application
// delegate owns one and installs it as the toast presenter; its removeODLToast() forwards here.
class ODLToastCenter : public QObject, public ToastPresenter {
    Q_OBJECT
public:
    explicit ODLToastCenter(QObject *parent = nullptr);
    ~ODLToastCenter() override;

    void removeODLToast() override;
    void showOnEveryScreen(const ODLToastRequest &request) override;

    // The controllers of the windows now open, in the order they were made.
    const std::vector<std::unique_ptr<ODLToastWindowController>> &odlToastViewControllers() const
    {
        return m_controllers;
    }

    // For tests; a minute by default.
    void setAutoCloseInterval(std::chrono::milliseconds interval) { m_autoCloseInterval = interval; }

signals:
    void toastsShown(int windowCount);
    void toastsClosed();

private:
    // Closes the toast shown as `generation`, if it is still the open one.
    void closeToast(quint64 generation);

    std::vector<std::unique_ptr<ODLToastWindowController>> m_controllers;
    std::chrono::milliseconds m_autoCloseInterval;
    quint64 m_generation = 0;
};
