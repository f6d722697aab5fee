#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// The recording overlay's time label: white monospaced digits on the secondary brand colour.
class RecordingTimerSubView {
public:
    // Whole seconds as "%02d:%02d"; the minutes grow beyond two digits when needed.
    static QString formatElapsed(double seconds);

    static QFont font();
    // The label's rectangle for `text`: at the left edge, vertically centred on a `side` square, or,
    // with the AI tools on, horizontally centred with its bottom 55 points above the bottom edge.
    static QRectF frame(const QString &text, double side, bool floatingRecordShowAITools);
    static void paint(QPainter &painter, const QRectF &frame, const QString &text);
};
