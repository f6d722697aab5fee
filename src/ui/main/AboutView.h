#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <vector>

class AboutLink;

// The About tab: a centred column of six link rows, the product's web site and its community
// channels. A click opens the row's address in the default browser.
class AboutView : public QWidget {
    Q_OBJECT

public:
    using UrlOpener = std::function<bool(const QUrl &url)>;

    // `open`: how an address is opened; none is QDesktopServices::openUrl.
    explicit AboutView(UrlOpener open = {}, QWidget *parent = nullptr);

    const std::vector<AboutLink *> &links() const { return m_links; }

private:
    UrlOpener m_open;
    std::vector<AboutLink *> m_links;
};
