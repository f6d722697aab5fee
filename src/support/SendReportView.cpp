/*
 * Implements the problem-report pane and its result dialog. Constructing SendReportView loads the
 * saved phone and message, disables Send and starts gather, which builds both archives on a worker
 * and stores their paths when it finishes. Send packs the text into an UploadData and hands it,
 * with the archives, to a ReportUploader owned by the application. The uploader's callback reaches
 * the pane through a QPointer and opens a MessageSheetView, whose closing calls dismiss. The phone
 * and message are mirrored into UserDefaults on every edit, so a draft outlives the pane.
 */
#include "support/SendReportView.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "support/ReportArchives.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {
void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

// Turns the constexpr key names into QStrings for the UserDefaults calls.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}
} // namespace

MessageSheetView::MessageSheetView(bool success, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("report-result-sheet"));
    setWindowTitle(AppConstants::localizedReportProblem());
    setModal(true);
    setFixedWidth(320);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(20);
    // Plain text keeps a translated string from being read as rich text.
    auto *text = new QLabel(success ? reportWasSentMessage() : reportNotSentMessage());
    text->setObjectName(QStringLiteral("report-result-text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    auto *ok = new QPushButton(QCoreApplication::translate("MessageSheetView", "OK"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    column->addWidget(text);
    column->addWidget(ok, 0, Qt::AlignCenter);
    // OK and Return accept, Escape rejects: both are the same dismissal.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString MessageSheetView::reportWasSentMessage()
{
    return QCoreApplication::translate("MessageSheetView", "The report was sent!",
                                       "Shown when user succesfully sent a report.");
}

QString MessageSheetView::reportNotSentMessage()
{
    return QCoreApplication::translate("MessageSheetView", "The report failed to send, can you please try again?",
                                       "Shown when report failed to send.");
}

SendReportView::SendReportView(Environment environment, QWidget *parent)
    : QWidget(parent), m_environment(std::move(environment)), m_phone(new QLineEdit(this)),
      m_message(new QPlainTextEdit(this)),
      m_dismiss(new QPushButton(QCoreApplication::translate("SendReportView", "Dismiss"), this)),
      m_send(new QPushButton(QCoreApplication::translate("SendReportView", "Send"), this)),
      m_spinner(new QProgressBar(this))
{
    setObjectName(QStringLiteral("send-report-view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 24, 14, 20);

    auto *title = new QLabel(AppConstants::localizedReportProblem());
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);

    UserDefaults &defaults = UserDefaults::standard();
    m_phone->setObjectName(QStringLiteral("send-report-phone"));
    m_phone->setPlaceholderText(
        QCoreApplication::translate("SendReportView", "Phone number for communication via WhatsApp or Telegram"));
    m_phone->setText(defaults.stringValue(key(kPhoneKey)));
    connect(m_phone, &QLineEdit::textChanged, this,
            [](const QString &text) { UserDefaults::standard().setValue(key(kPhoneKey), text); });
    column->addWidget(m_phone);

    m_message->setObjectName(QStringLiteral("send-report-message"));
    m_message->setPlaceholderText(QCoreApplication::translate("SendReportView", "Tell us about your problem"));
    m_message->setPlainText(defaults.stringValue(key(kMessageKey)));
    connect(m_message, &QPlainTextEdit::textChanged, this,
            [this] { UserDefaults::standard().setValue(key(kMessageKey), m_message->toPlainText()); });
    column->addWidget(m_message, 1);

    auto *buttons = new QHBoxLayout;
    m_dismiss->setObjectName(QStringLiteral("send-report-dismiss"));
    m_send->setObjectName(QStringLiteral("send-report-send"));
    m_spinner->setObjectName(QStringLiteral("send-report-spinner"));
    // A range of 0 to 0 turns the bar into an indeterminate busy indicator instead of a
    // percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumSize(40, 10);
    buttons->addWidget(m_dismiss, 1);
    buttons->addWidget(m_spinner);
    buttons->addWidget(m_send, 1);
    column->addLayout(buttons);

    connect(m_dismiss, &QPushButton::clicked, this, &SendReportView::dismiss);
    connect(m_send, &QPushButton::clicked, this, &SendReportView::sendPressed);
    // m_isProcessing already starts true. The call still disables Send, shows the spinner and
    // emits processingChanged before gathering starts.
    setProcessing(true);
    if (m_environment.activateApplication)
        m_environment.activateApplication();
    gather();
}

void SendReportView::setProcessing(bool processing)
{
    // A disabled button hands its focus to the next widget in the window, the sidebar's list, which
    // would take it as a choice of the Main tab and close this pane in the middle of the send.
    if (processing && m_send->hasFocus())
        m_message->setFocus(Qt::OtherFocusReason);
    m_isProcessing = processing;
    m_send->setEnabled(!processing);
    m_spinner->setVisible(processing);
    emit processingChanged(processing);
}

void SendReportView::gather()
{
    // Copies are taken here so the worker lambda never reads the pane, which may be deleted while
    // the lambda runs.
    const auto getLogZip = m_environment.getLogZip;
    const QString logsFolder = m_environment.logsFolder;
    const QVariantMap settings = UserDefaults::standard().dictionaryRepresentation();
    using Archives = std::pair<std::optional<QString>, std::optional<QString>>;
    auto *watcher = new QFutureWatcher<Archives>(this);
    connect(watcher, &QFutureWatcher<Archives>::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A cancelled run carries no result to read, so the archive paths stay empty and Send
        // stays disabled.
        if (watcher->isCanceled())
            return;
        const Archives archives = watcher->result();
        m_logsZip = archives.first;
        m_configZip = archives.second;
        setProcessing(false);
    });
    QThreadPool *pool = m_environment.gatherPool ? m_environment.gatherPool : QThreadPool::globalInstance();
    // Logs first, then the settings, one after the other, off the GUI thread.
    m_gathering = QtConcurrent::run(pool, [getLogZip, logsFolder, settings] {
        std::optional<QString> logs = ReportArchives::gatherLogsData(getLogZip);
        std::optional<QString> config = ReportArchives::gatherConfigData(settings, logsFolder);
        // Each path is empty when its archive failed, and sendPressed checks both.
        return Archives{std::move(logs), std::move(config)};
    });
    watcher->setFuture(m_gathering);
}

SendReportView::~SendReportView()
{
    // Not started yet: it never will, and the next pane's gathering goes first. One already running
    // finishes on its worker.
    m_gathering.cancel();
}

namespace {
// The outcome of a send, logged and applied to the settings whether or not the pane is still shown.
bool finishSend(const ReportUploader::Result &result)
{
    // failed carries no response and is logged without one. noToken and unexpectedResponse log
    // their response, or N/A, and return false.
    if (result.outcome == ReportUploader::Outcome::failed) {
        log(LogLevel::error, QStringLiteral("uploadDataWithFiles - catch"));
        return false;
    }
    log(LogLevel::info,
        QStringLiteral("uploadDataWithFiles - response: ") + result.response.value_or(QStringLiteral("N/A")));
    if (result.outcome != ReportUploader::Outcome::accepted) {
        log(LogLevel::warning, QStringLiteral("uploadDataWithFiles - no success"));
        return false;
    }
    log(LogLevel::info, QStringLiteral("uploadDataWithFiles - success"));
    // Only an accepted report clears the saved message, even when the pane is gone; the phone
    // number is kept.
    UserDefaults::standard().setValue(key(SendReportView::kMessageKey), QString());
    return true;
}
} // namespace

void SendReportView::sendPressed()
{
    // Ignores presses while gathering or sending, so a second press cannot start a second upload.
    if (m_isProcessing)
        return;
    setProcessing(true);
    const std::optional<QString> email = m_environment.userEmail ? m_environment.userEmail() : std::optional<QString>();
    m_uploadData = UploadData::make(m_message->toPlainText(), m_phone->text(), email);
    // When either archive failed, no upload is tried and the failure sheet is shown straight away.
    if (!m_logsZip || !m_configZip) {
        log(LogLevel::error, QStringLiteral("uploadDataWithFiles - failure (no uploadData)"));
        setProcessing(false);
        showSheet(false);
        return;
    }
    // An empty token function gives nullopt, which the uploader turns into noToken.
    const std::optional<QString> token = m_environment.token ? m_environment.token() : std::nullopt;
    // Leaving the pane deletes it but must not cancel the send: the uploader belongs to the
    // application until its answer is in.
    auto *uploader = new ReportUploader(QCoreApplication::instance());
    // The QPointer becomes null when the pane is deleted. The callback then still logs and updates
    // settings but skips the widgets.
    QPointer<SendReportView> self(this);
    uploader->uploadDataWithFiles(*m_uploadData, *m_logsZip, *m_configZip, token, m_environment.backendBaseURL,
                                  [self, uploader](const ReportUploader::Result &result) {
                                      // deleteLater rather than delete, because this callback runs
                                      // inside the uploader's own reply handler.
                                      uploader->deleteLater();
                                      const bool success = finishSend(result);
                                      if (!self)
                                          return;
                                      if (success)
                                          self->m_message->clear();
                                      self->setProcessing(false);
                                      emit self->reportFinished(success);
                                      self->showSheet(success);
                                  });
}

void SendReportView::showSheet(bool success)
{
    if (m_left)
        return; // dismissed while sending: no sheet for it
    // A sheet from an earlier result is replaced. It goes through deleteLater, so it is destroyed
    // only once control returns to the event loop.
    if (m_sheet)
        m_sheet->deleteLater();
    m_sheet = new MessageSheetView(success, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Accept and reject both emit finished, so any way of closing the sheet dismisses the pane.
    // m_sheet is cleared first because WA_DeleteOnClose deletes the sheet.
    connect(m_sheet, &QDialog::finished, this, [this] {
        m_sheet = nullptr;
        dismiss();
    });
    m_sheet->open();
}

void SendReportView::dismiss()
{
    // Marks the pane as left, so a send still running shows no sheet when its answer arrives.
    m_left = true;
    m_message->clear();
    UserDefaults::standard().setValue(key(kMessageKey), QString());
    // Only the flag and the signal change here; the Send button and spinner are left as they are.
    if (m_isProcessing) {
        m_isProcessing = false;
        emit processingChanged(false);
    }
    if (m_environment.selectMainTab)
        m_environment.selectMainTab();
}
