#pragma once

#include <QWidget>

class QLabel;

// A small popup confirming a copy: "Copied to Clipboard:" over the copied text in bold (320 x 60).
class ClipboardPopoverView : public QWidget {
    Q_OBJECT

public:
    explicit ClipboardPopoverView(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    // Shows the popup below the given global point; it closes on the next click anywhere.
    void popUp(const QPoint &globalPosition);

private:
    QLabel *m_text;
};
