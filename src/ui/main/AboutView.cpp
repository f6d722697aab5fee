/*
 * Builds the About tab as a fixed table of rows, each with a title, an icon name, an address from
 * the configuration macros and two brushes, and makes one AboutLink per row. Every row's
 * linkActivated goes through the opener, and a false return is logged as an error. Stretches
 * above, below and on both sides keep the column centred in the tab.
 */
#include "ui/main/AboutView.h"

#include "OrdellaConfig.h"
#include "core/LogManager.h"
#include "ui/main/AboutLink.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QVBoxLayout>

static void initAboutIcons()
{
    // Registers the about_icons resources, so the ":/about/" paths that AboutLink loads resolve
    // before any row is painted.
    Q_INIT_RESOURCE(about_icons);
}

AboutView::AboutView(UrlOpener open, QWidget *parent) : QWidget(parent), m_open(std::move(open))
{
    initAboutIcons();
    setObjectName(QStringLiteral("about-tab"));
    // An empty opener falls back to the desktop's default handler for the address.
    if (!m_open)
        m_open = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    // The gradient runs in the button's own coordinates, across its full width and 48 pixels down,
    // so every row painted with it shades from the first colour to the last.
    QLinearGradient instagram(0, 0, AboutLink::kWidth, 48);
    instagram.setColorAt(0, QColor(255, 149, 0));
    instagram.setColorAt(0.5, QColor(255, 45, 85));
    instagram.setColorAt(1, QColor(175, 82, 222));
    struct Row {
        const char *title;
        const char *icon;
        const char *url;
        QBrush style;
        QBrush background;
    };
    const Row rows[] = {
        {"Visit our website", "safari", ORDELLA_WEBSITE_URL, QColor(0, 122, 255), QColor(0, 122, 255)},
        {"Instagram", "camera", ORDELLA_INSTAGRAM_URL, QBrush(instagram), QBrush(instagram)},
        {"YouTube", "play.rectangle", ORDELLA_YOUTUBE_URL, QColor(255, 59, 48), QColor(255, 59, 48)},
        {"Twitter", "xmark", ORDELLA_TWITTER_URL, QColor::fromRgbF(0, 0.6f, 0.8f), QColor(50, 173, 230)},
        {"Telegram", "paperplane", ORDELLA_TELEGRAM_URL, QColor(48, 176, 199), QColor(48, 176, 199)},
        {"Telegram Chat", "bubble.left.and.bubble.right", ORDELLA_TELEGRAM_CHAT_URL, QColor(88, 86, 214),
         QColor(88, 86, 214)},
    };

    auto *outer = new QHBoxLayout(this);
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    column->addStretch(1);
    for (const Row &row : rows) {
        // The titles are names: the same in every language.
        auto *link = new AboutLink(QString::fromUtf8(row.title), QString::fromLatin1(row.icon),
                                   QUrl(QString::fromUtf8(row.url)), row.style, row.background, this);
        // The size is read before the push, so the rows are named about-link-0 to about-link-5 in
        // table order.
        link->setObjectName(QStringLiteral("about-link-%1").arg(m_links.size()));
        connect(link, &AboutLink::linkActivated, this, [this](const QUrl &url) {
            // The address is opened through m_open, so a test can pass an opener that records the
            // address and returns false to exercise the logging.
            if (!m_open(url))
                LogManager::shared().log(LogLevel::error,
                                         QStringLiteral("AboutView - could not open ") + url.toString());
        });
        column->addWidget(link, 0, Qt::AlignHCenter);
        m_links.push_back(link);
    }
    column->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(column);
    outer->addStretch(1);
}
