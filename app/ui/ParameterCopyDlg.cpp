/*
 * Builds the widgets for picking a source, destinations and parameter types, and keeps them in
 * step with the form, which holds the state. The constructor opens the form, fills the widgets
 * from it and connects them. A selection goes to the form as row numbers; a move button changes
 * the form, after which showLists rebuilds the lists from it. Copy closes the dialog only if the
 * form agrees.
 */
#include "app/ui/ParameterCopyDlg.h"

#include "app/ui/ControlNames.h"
#include "app/ui/DialogButtons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// One group box: the left list, the four move buttons, the right list.
QGroupBox* pairBox(QWidget* parent, const char* title, QListWidget* left, QListWidget* right,
                   std::initializer_list<QPushButton*> buttons)
{
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    auto* column = new QVBoxLayout;
    // The equal stretches above and below keep the buttons vertically centred between the lists.
    column->addStretch(1);
    for (QPushButton* b : buttons)
        column->addWidget(b);
    column->addStretch(1);
    auto* row = new QHBoxLayout(box);
    row->addWidget(left, 1);
    row->addLayout(column);
    row->addWidget(right, 1);
    return box;
}

} // namespace

ParameterCopyDlg::ParameterCopyDlg(ParameterCopyForm& form, QWidget* parent)
    : QDialog(parent)
    , form_(form)
    , source_(new QComboBox(this))
{
    setObjectName(controlName(ParameterCopyForm::kDialogId));
    setWindowTitle(QString::fromUtf8(ParameterCopyForm::kCaption));
    // This has to come before the reads below, which take the source names, the selection and the
    // list entries from the form.
    form_.initDialog();

    source_->setObjectName(controlName(ParameterCopyForm::kSourceCombo));
    for (const std::string& name : form_.sourceNames())
        source_->addItem(QString::fromStdString(name));
    // Set before the connect below, so the form's own choice is not sent back to it as if the user
    // had made it.
    source_->setCurrentIndex(form_.sourceSelection());
    connect(source_, &QComboBox::currentIndexChanged, this, [this](int entry) { form_.selectSource(entry); });

    for (CopyList l : {CopyList::AvailableImages, CopyList::ChosenImages, CopyList::AvailableGroups,
                       CopyList::ChosenGroups}) {
        auto* list = new QListWidget(this);
        list->setObjectName(controlName(static_cast<int>(l)));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Rows must keep the form's order, because selections pass in both directions as indexes
        // into entries().
        list->setSortingEnabled(false);
        connect(list, &QListWidget::itemSelectionChanged, this, [this, l, list] {
            // The whole selection is sent each time, in ascending order: with rows 0 and 2 marked
            // the form gets {0, 2}, with none marked an empty vector.
            std::vector<int> rows;
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->isSelected())
                    rows.push_back(i);
            }
            form_.setSelectedRows(l, rows);
        });
        lists_[l] = list;
    }
    std::map<int, QPushButton*> moves;
    for (int id : ParameterCopyForm::kMoveButtons) {
        auto* button = new QPushButton(QString::fromUtf8(ParameterCopyForm::captionOf(id)), this);
        button->setObjectName(controlName(id));
        // Keeps Enter from pressing a move button that merely has the focus.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] {
            form_.buttonClicked(id);
            showLists();
        });
        moves[id] = button;
    }
    showLists();

    using F = ParameterCopyForm;
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(QStringLiteral("Source Bin File"), this));
    sourceRow->addWidget(source_, 1);

    QDialogButtonBox* buttons = okCancelButtons(this, QStringLiteral("Copy"), [this] { onCopy(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sourceRow);
    layout->addWidget(pairBox(this, "Destination Bin File", listWidget(CopyList::AvailableImages),
                              listWidget(CopyList::ChosenImages),
                              {moves[F::kAddImages], moves[F::kRemoveImages], moves[F::kAddAllImages],
                               moves[F::kRemoveAllImages]}));
    layout->addWidget(pairBox(this, "Parameter Type", listWidget(CopyList::AvailableGroups),
                              listWidget(CopyList::ChosenGroups),
                              {moves[F::kAddGroups], moves[F::kRemoveGroups], moves[F::kAddAllGroups],
                               moves[F::kRemoveAllGroups]}));
    layout->addWidget(buttons);
}

void ParameterCopyDlg::showLists()
{
    for (const auto& [l, list] : lists_) {
        // Clearing and selecting would otherwise fire itemSelectionChanged, and its handler would
        // overwrite the form's selection with that of the half-built list.
        const QSignalBlocker blocker(list);
        list->clear();
        for (const std::string& entry : form_.entries(l))
            list->addItem(QString::fromStdString(entry));
        // Each row must be an index into the entries just added, since item() gives nullptr for
        // others.
        for (int row : form_.selectedRows(l))
            list->item(row)->setSelected(true);
    }
}

void ParameterCopyDlg::onCopy()
{
    if (form_.copyClicked())
        accept();
}
