#pragma once

#include "support/ReportUploader.h"
#include "support/UploadData.h"

#include <QDialog>
#include <QFuture>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The result of a report: "The report was sent!" or the failure text, with "OK" (Return, Escape).
class MessageSheetView : public QDialog {
    Q_OBJECT

public:
    MessageSheetView(bool success, QWidget *parent = nullptr);

    static QString reportWasSentMessage();
    static QString reportNotSentMessage();
};

// The problem-report pane: a phone field, the problem text, Dismiss and Send. Both archives are
// gathered on a worker as soon as the pane is made; Send stays disabled until both have finished.
// A pane made while an earlier one still gathers waits for it; a pane left before its gathering
// started cancels it.
class SendReportView : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        std::function<std::optional<QString>()> token;
        std::function<std::optional<QString>()> userEmail;
        QUrl backendBaseURL;
        std::function<std::optional<QString>()> getLogZip; // runs on a worker
        QString logsFolder;
        // Where the archives are gathered, shared by every pane: one thread, so one gathering at a
        // time; none: the global pool.
        QThreadPool *gatherPool = nullptr;
        std::function<void()> selectMainTab;
        std::function<void()> activateApplication;
    };

    static constexpr auto kPhoneKey = "sendReportViewPhone";
    static constexpr auto kMessageKey = "sendReportViewMessage";

    explicit SendReportView(Environment environment, QWidget *parent = nullptr);
    ~SendReportView() override;

    bool isProcessing() const { return m_isProcessing; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *dismissButton() const { return m_dismiss; }
    QLineEdit *phoneField() const { return m_phone; }
    QPlainTextEdit *messageEditor() const { return m_message; }
    MessageSheetView *sheet() const { return m_sheet; }

    void dismiss();

signals:
    // The gathering or a send has ended (tests wait for it).
    void processingChanged(bool processing);
    void reportFinished(bool success);

private:
    void setProcessing(bool processing);
    void gather();
    void sendPressed();
    void showSheet(bool success);

    Environment m_environment;
    QLineEdit *m_phone;
    QPlainTextEdit *m_message;
    QPushButton *m_dismiss;
    QPushButton *m_send;
    QProgressBar *m_spinner;
    MessageSheetView *m_sheet = nullptr;
    std::optional<QString> m_logsZip;
    std::optional<QString> m_configZip;
    std::optional<UploadData> m_uploadData;
    QFuture<std::pair<std::optional<QString>, std::optional<QString>>> m_gathering;
    bool m_isProcessing = true;
    bool m_left = false;
};
