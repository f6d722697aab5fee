#pragma once

#include <QStyledItemDelegate>

// Edits a substitution's input or output in place as plain text. Every keystroke is committed, so
// the row is saved and the test result follows while the user types; an empty field shows its hint.
class SubstitutionItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

signals:
    // A field began or ended editing.
    void editingBoundary();
};
