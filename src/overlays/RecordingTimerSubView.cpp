/*
 * Sizes and draws the recording timer's label: a rounded box in the secondary brand colour with
 * white text in the system fixed-width font at 10 px. The caller gets the rectangle from frame()
 * for the exact text and passes that same rectangle to paint().
 */
#include "overlays/RecordingTimerSubView.h"

#include "core/AppConstants.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kPadding = 3;
constexpr double kCornerRadius = 6;
constexpr int kFontPixels = 10;
constexpr double kLiftWithAITools = 55;
} // namespace

QString RecordingTimerSubView::formatElapsed(double seconds)
{
    // Zero or negative input shows "00:00"; 125.7 gives total 125, minutes 2, "02:05".
    const long long total = seconds > 0 ? (long long)std::floor(seconds) : 0;
    const long long minutes = total / 60;
    return QString::asprintf("%02lld:%02lld", minutes, total - 60 * minutes);
}

QFont RecordingTimerSubView::font()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kFontPixels);
    return font;
}

QRectF RecordingTimerSubView::frame(const QString &text, double side, bool floatingRecordShowAITools)
{
    const QFontMetricsF metrics(font());
    // The width rounds the text's advance up and adds 3 px on each side; the height is the font's
    // line height rounded up, with no padding.
    const double width = std::ceil(metrics.horizontalAdvance(text)) + 2 * kPadding;
    const double height = std::ceil(metrics.height());
    if (floatingRecordShowAITools)
        return {(side - width) / 2, side - kLiftWithAITools - height, width, height};
    return {0, (side - height) / 2, width, height};
}

void RecordingTimerSubView::paint(QPainter &painter, const QRectF &frame, const QString &text)
{
    QPainterPath background;
    background.addRoundedRect(frame, kCornerRadius, kCornerRadius);
    painter.fillPath(background, AppConstants::brandColorSecondary());
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(frame, Qt::AlignCenter, text);
}
