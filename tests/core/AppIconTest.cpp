#include "core/AppIcon.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The design at every size offered: the dark plate, the white microphone on it, clear corners.
TEST(AppIconTest, TheMicrophoneOnItsPlateAtEverySize)
{
    const QIcon icon = AppIcon::icon();
    ASSERT_FALSE(icon.isNull());
    QList<QSize> offered;
    for (const int side : AppIcon::sizes())
        offered.append(QSize(side, side));
    EXPECT_EQ(icon.availableSizes(), offered);
    for (const int side : AppIcon::sizes()) {
        SCOPED_TRACE(side);
        const QImage image = AppIcon::image(side);
        ASSERT_EQ(image.size(), QSize(side, side));
        const auto at = [&](double x, double y) { return image.pixelColor(int(x * side / 64), int(y * side / 64)); };
        EXPECT_EQ(at(0, 0).alpha(), 0);
        EXPECT_EQ(at(8, 32), QColor(0x3a, 0x3f, 0x4b));
        EXPECT_EQ(at(32, 20), QColor(Qt::white));
        EXPECT_EQ(icon.pixmap(side, side).toImage().convertToFormat(image.format()), image);
    }
}

// Not a test: writes the icon's pixels at one size for the desktop test that compares them with a
// window's icon. ORDELLA_APP_ICON_OUT names the file, ORDELLA_APP_ICON_SIDE the size; the words are
// non-premultiplied ARGB, little-endian, as the window system keeps them.
TEST(AppIconTest, DISABLED_WritePixels)
{
    const int side = qEnvironmentVariableIntValue("ORDELLA_APP_ICON_SIDE");
    ASSERT_GT(side, 0);
    const QImage image = AppIcon::image(side).convertToFormat(QImage::Format_ARGB32);
    QByteArray words;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            char word[4];
            qToLittleEndian<quint32>(image.pixel(x, y), word);
            words.append(word, 4);
        }
    QFile out(qEnvironmentVariable("ORDELLA_APP_ICON_OUT"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(words), words.size());
}

} // namespace
