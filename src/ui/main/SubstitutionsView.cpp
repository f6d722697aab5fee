/*
 * Builds the substitutions tab and wires it to its model, which owns the rows and the sort state.
 * Clicks on the two header buttons become tapHeader calls. The header's icons, tooltips and
 * opacity are redrawn whenever the model reports a sort change. The table's height is capped after
 * each reset, insertion or removal. A delegate editing boundary marks sorting disabled, and the
 * header is drawn at half opacity while the model reports that. The test field reruns
 * applySubstitutions on the model's context after each keystroke or reported edit. Hiding the tab
 * saves that context.
 */
#include "ui/main/SubstitutionsView.h"

#include "core/AppConstants.h"
#include "core/Localization.h"
#include "core/UserDefaults.h"
#include "core/store/CdSaveContext.h"
#include "core/store/ManagedObjectContext.h"
#include "transcription/delivery/SubstitutionEngine.h"
#include "ui/main/SubstitutionItemDelegate.h"
#include "ui/main/SubstitutionsModel.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Plain text format keeps any markup inside a translation from being rendered.
QLabel *boldTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QToolButton *sortButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setLayoutDirection(Qt::RightToLeft); // the arrow follows the text
    QFont font = button->font();
    font.setUnderline(true);
    // This scales the point size to 85%, e.g. 12 pt becomes 10.2 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    button->setFont(font);
    return button;
}

} // namespace

// Delegates to the full constructor with the shared UserDefaults instance.
SubstitutionsView::SubstitutionsView(ManagedObjectContext &context, QWidget *parent)
    : SubstitutionsView(context, UserDefaults::standard(), parent)
{
}

// Members are initialised in declaration order, so m_header already exists when the sort buttons
// are created as its children.
SubstitutionsView::SubstitutionsView(ManagedObjectContext &context, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent), m_model(new SubstitutionsModel(context, defaults, this)), m_header(new QWidget(this)),
      m_sortInput(sortButton(localized("Search", "Text on button that changes sort order for input."),
                             QStringLiteral("sortInputButton"), m_header)),
      m_sortOutput(sortButton(localized("Replace", "Text on button that changes sort order for output."),
                              QStringLiteral("sortOutputButton"), m_header)),
      m_table(new QTableView(this)), m_testInput(new QLineEdit(this)), m_testOutput(new QLineEdit(this))
{
    setMinimumSize(640, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 26, 12, 26);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(
        boldTitle(localized("Applied on transcribed text", "Indicates how substitutions are applicated."), this));
    titleRow->addStretch();
    layout->addLayout(titleRow);

    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto *inputColumn = new QHBoxLayout;
    inputColumn->addWidget(m_sortInput);
    inputColumn->addStretch();
    auto *outputColumn = new QHBoxLayout;
    outputColumn->addWidget(m_sortOutput);
    outputColumn->addStretch();
    // Equal stretch on both halves places each button above its own column, matching the two
    // stretching text columns of the table.
    headerLayout->addLayout(inputColumn, 1);
    headerLayout->addLayout(outputColumn, 1);
    // m_header owns this opacity effect. updateHeader and headerOpacity cast graphicsEffect() back
    // to QGraphicsOpacityEffect, so no other effect may replace it.
    m_header->setGraphicsEffect(new QGraphicsOpacityEffect(m_header));
    layout->addWidget(m_header);

    m_table->setObjectName(QStringLiteral("substitutionsTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new SubstitutionItemDelegate(m_table));
    // Both built-in headers are hidden, and the sort buttons above stand in for the column titles.
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    // Rows cannot be selected, and every edit trigger opens the editor.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(SubstitutionsModel::inputColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(SubstitutionsModel::outputColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(SubstitutionsModel::trashColumn, QHeaderView::Fixed);
    // The trash column keeps a fixed 32 px, and the two text columns share the remaining width
    // equally.
    m_table->horizontalHeader()->resizeSection(SubstitutionsModel::trashColumn, 32);
    layout->addWidget(m_table);
    layout->addStretch();

    auto *testRow = new QHBoxLayout;
    testRow->addWidget(boldTitle(localized("Test it out", "Invites user to test out applications."), this));
    testRow->addStretch();
    layout->addLayout(testRow);
    m_testInput->setObjectName(QStringLiteral("testInput"));
    m_testInput->setPlaceholderText(
        localized("Input some text to test substitutions", "Placeholder for text that will be substituted."));
    m_testOutput->setObjectName(QStringLiteral("testOutput"));
    m_testOutput->setPlaceholderText(
        localized("Text after substitutions was applied", "Placeholder for text to substitute with."));
    m_testOutput->setReadOnly(true);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(m_testInput);
    layout->addWidget(divider);
    layout->addWidget(m_testOutput);

    // The model is the context object of these lambdas, so the connections are dropped if the
    // model is destroyed first.
    connect(m_sortInput, &QToolButton::clicked, m_model, [this] { m_model->tapHeader(true); });
    connect(m_sortOutput, &QToolButton::clicked, m_model, [this] { m_model->tapHeader(false); });
    connect(m_model, &SubstitutionsModel::sortSettingsChanged, this, &SubstitutionsView::updateHeader);
    connect(m_model, &SubstitutionsModel::sortDisabledChanged, this, &SubstitutionsView::updateHeader);
    connect(m_model, &SubstitutionsModel::substitutionsEdited, this, &SubstitutionsView::updateTestOutput);
    connect(m_model, &SubstitutionsModel::scrollToBottomRequested, m_table, &QTableView::scrollToBottom);
    connect(m_model, &QAbstractItemModel::modelReset, this, &SubstitutionsView::updateTableHeight);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &SubstitutionsView::updateTableHeight);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &SubstitutionsView::updateTableHeight);
    connect(m_testInput, &QLineEdit::textChanged, this, &SubstitutionsView::updateTestOutput);
    // The static_cast relies on the delegate installed above still being the table's item
    // delegate.
    connect(static_cast<SubstitutionItemDelegate *>(m_table->itemDelegate()),
            &SubstitutionItemDelegate::editingBoundary, m_model, [this] { m_model->setSortDisabled(true); });
    connect(m_table, &QTableView::clicked, m_model, [this](const QModelIndex &index) {
        // Only an enabled trash cell deletes its row. The model's flags decide which trash cells
        // are enabled.
        if (index.column() == SubstitutionsModel::trashColumn && (index.flags() & Qt::ItemIsEnabled))
            m_model->deleteSubstitution(index.row());
    });
    // Sets the initial icons and tooltips before any model signal arrives.
    updateHeader();
}

SubstitutionsView::~SubstitutionsView() = default;

qreal SubstitutionsView::headerOpacity() const
{
    return static_cast<QGraphicsOpacityEffect *>(m_header->graphicsEffect())->opacity();
}

void SubstitutionsView::appear()
{
    m_model->appear();
    // The window is activated only when it is already visible, so calling appear early does not
    // bring up a hidden window.
    if (QWidget *top = window(); top && top->isVisible())
        top->activateWindow();
    updateHeader();
}

void SubstitutionsView::updateTestOutput()
{
    // Called on each keystroke in the test input and after each edit the model reports.
    m_testOutput->setText(applySubstitutions(m_model->context(), m_testInput->text()));
}

void SubstitutionsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_appeared makes appear run only on the first show, not each time the tab is shown again.
    if (m_appeared)
        return;
    m_appeared = true;
    appear();
}

void SubstitutionsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Each hide asks cdSaveContext to save the model's context, so leaving the tab stores the
    // edits.
    AppHelpers::cdSaveContext(&m_model->context(), QStringLiteral("body"));
}

void SubstitutionsView::updateHeader()
{
    const bool byInput = m_model->subSortInput();
    const SortOrder order = m_model->subSortOrder();
    // The blank pixmap has the icon's size, so a button without an arrow takes the same room as
    // the sorted one and its text does not shift.
    const int size = m_sortInput->iconSize().height();
    QPixmap none(size, size);
    none.fill(Qt::transparent);
    // Descending and none both pick the down arrow, but the arrow is never shown for none.
    const QIcon arrow = style()->standardIcon(order == SortOrder::ascend ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown);
    for (QToolButton *button : {m_sortInput, m_sortOutput}) {
        // A button counts as sorted when it is the input button and the model sorts by input, or
        // the output button and it does not. E.g. byInput false makes only m_sortOutput sorted.
        const bool sortedHere = (button == m_sortInput) == byInput;
        button->setIcon(sortedHere && order != SortOrder::none ? arrow : QIcon(none));
        button->setToolTip(!sortedHere                   ? AppConstants::localizedTapToSort()
                           : order == SortOrder::ascend  ? AppConstants::localizedAscending()
                           : order == SortOrder::descend ? AppConstants::localizedDescending()
                                                         : AppConstants::localizedTapToSort());
    }
    // The fade is the only cue for the disabled state, since the buttons stay enabled and their
    // clicks still reach tapHeader.
    static_cast<QGraphicsOpacityEffect *>(m_header->graphicsEffect())->setOpacity(m_model->sortDisabled() ? 0.5 : 1.0);
}

void SubstitutionsView::updateTableHeight()
{
    // No taller than its rows; the spacer below takes the rest.
    const int rows = m_table->verticalHeader()->length();
    // length() is the sum of all row heights. E.g. three 30 px rows with a 1 px frame cap the
    // table at 90 + 2 + 2 = 94 px.
    m_table->setMaximumHeight(rows + 2 * m_table->frameWidth() + 2);
}
