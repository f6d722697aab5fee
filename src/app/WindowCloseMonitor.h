#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Tells when any top-level window of the application is about to close (the frames of some
// windows are remembered by title).
class WindowCloseMonitor : public QObject {
    Q_OBJECT

public:
    explicit WindowCloseMonitor(std::function<void(QWidget *window)> windowWillClose, QObject *parent = nullptr);
    ~WindowCloseMonitor() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(QWidget *)> m_windowWillClose;
};
