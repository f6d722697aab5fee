/*
 * Edits how many days the history is kept, using a line edit holding the localized number and a
 * label with the unit. Both are refilled from MaintenanceManager on construction, on each change
 * of "historyRetentionDays", and after each commit. `commit` runs when editing finishes. It parses
 * the text and stores a changed value, and input that cannot be parsed is replaced by the stored
 * value.
 */
#include "ui/history/HistoryRetentionPopoverView.h"

#include "core/Localization.h"
#include "core/UserDefaults.h"
#include "core/store/MaintenanceManager.h"
#include "ui/history/HistoryTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

HistoryRetentionPopoverView::HistoryRetentionPopoverView(MaintenanceManager &maintenance, UserDefaults &defaults,
                                                         QWidget *parent)
    : QWidget(parent), m_maintenance(maintenance), m_field(new QLineEdit(this)), m_unit(new QLabel(this))
{
    setObjectName(QStringLiteral("history-retention-popover"));
    setToolTip(localized("0 = forever", "Help text that indicates setting '0' here means entries are kept forever."));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    m_field->setObjectName(QStringLiteral("history-retention-days"));
    m_field->setFixedWidth(43);
    m_field->setAlignment(Qt::AlignRight);
    m_unit->setFixedWidth(64);
    m_unit->setTextFormat(Qt::PlainText);
    layout->addWidget(m_field);
    layout->addWidget(m_unit);
    // `editingFinished` fires on Return or when the field loses focus, so both commit.
    connect(m_field, &QLineEdit::editingFinished, this, &HistoryRetentionPopoverView::commit);
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("historyRetentionDays"))
            reload();
    });
    reload();
}

void HistoryRetentionPopoverView::reload()
{
    const int days = m_maintenance.historyRetentionDays();
    m_field->setText(QLocale().toString(days));
    m_unit->setText(HistoryTexts::retentionUnit(days));
}

void HistoryRetentionPopoverView::commit()
{
    bool ok = false;
    const QString text = m_field->text().trimmed();
    // The locale's form is tried first, since `reload` writes the number that way. Plain digits
    // are the fallback.
    int days = QLocale().toInt(text, &ok);
    if (!ok)
        days = text.toInt(&ok);
    if (!ok) {
        reload();
        return;
    }
    // The manager is written only when the value differs.
    if (days != m_maintenance.historyRetentionDays())
        m_maintenance.setHistoryRetentionDays(days);
    // The field is refilled in the locale's form after a commit. For example, " 07" is trimmed,
    // parsed as 7, and shown as "7".
    reload();
}
