/*
 * Checks that ProductHelp::openWebsite passes an address to its opener only for an absolute http
 * or https address with a valid host, and answers true exactly when it did.
 */
#include "app/ProductHelp.h"

#include <gtest/gtest.h>

namespace {

TEST(ProductHelpTest, OnlyAWebAddressIsOpened)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://ordella.app", true},
        {"http://127.0.0.1:8080/help", true},
        {"", false},
        {"ordella.app", false}, // no scheme: a relative path, not a site
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://exa mple.org", false},
    };
    for (const auto &[address, opens] : cases) {
        QList<QUrl> opened;
        const bool answered = ProductHelp::openWebsite(QUrl(QString::fromLatin1(address)), [&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // Each case's address is streamed into the failure message, so a failing row names itself.
        EXPECT_EQ(answered, opens) << address;
        EXPECT_EQ(opened.size(), opens ? 1 : 0) << address;
    }
}

} // namespace
