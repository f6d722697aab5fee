/*
 * Provides frameless line-edit editors for the substitution table and paints hint text into empty
 * input and output cells. Each user keystroke is pushed into the model through commitData, and the
 * model's echo comes back through setEditorData. editingBoundary fires when an editor is created
 * and again just before it is destroyed.
 */
#include "ui/main/SubstitutionItemDelegate.h"

#include "core/AppConstants.h"
#include "ui/main/SubstitutionsModel.h"

#include <QLineEdit>
#include <QPalette>

namespace {

QString placeholderFor(int column)
{
    return column == SubstitutionsModel::inputColumn ? AppConstants::localizedSubstitutionInputHint()
                                                     : AppConstants::localizedSubstitutionOutputHint();
}

} // namespace

QWidget *SubstitutionItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setPlaceholderText(placeholderFor(index.column()));
    // textEdited fires only for typing, never for the setText in setEditorData, so the echo cannot
    // loop. The const_cast is needed because the overrides are const while signals are not.
    connect(editor, &QLineEdit::textEdited, this,
            [this, editor] { emit const_cast<SubstitutionItemDelegate *>(this)->commitData(editor); });
    emit const_cast<SubstitutionItemDelegate *>(this)->editingBoundary();
    return editor;
}

void SubstitutionItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *field = static_cast<QLineEdit *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // The model echoes every keystroke back; setting the same text again would move the cursor.
    if (field->text() != text)
        field->setText(text);
}

void SubstitutionItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Writes the whole field text; the model decides whether it differs from what is stored.
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}

void SubstitutionItemDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    emit const_cast<SubstitutionItemDelegate *>(this)->editingBoundary();
    QStyledItemDelegate::destroyEditor(editor, index);
}

void SubstitutionItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Trash cells and cells that hold text keep their normal look.
    if (index.column() == SubstitutionsModel::trashColumn || !option->text.isEmpty())
        return;
    option->text = placeholderFor(index.column());
    // Both normal and highlighted text take the placeholder colour, so the hint also looks dim on
    // a selected row.
    option->palette.setColor(QPalette::Text, option->palette.color(QPalette::PlaceholderText));
    option->palette.setColor(QPalette::HighlightedText, option->palette.color(QPalette::PlaceholderText));
}
