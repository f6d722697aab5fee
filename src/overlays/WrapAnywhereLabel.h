#pragma once

#include <QLabel>

class QTextLayout;

// A plain-text label that wraps at word boundaries and, where a word (a long file path) is wider than
// the label, anywhere inside it, so no text runs past its edges. Reads and reports its text as a
// QLabel does (accessibility included).
class WrapAnywhereLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrapAnywhereLabel(QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays the text out in lines of `width` pixels; returns the widest line and the total height.
    QSizeF layOut(QTextLayout &layout, qreal width) const;
    int horizontalMargins() const;
    int verticalMargins() const;
};
