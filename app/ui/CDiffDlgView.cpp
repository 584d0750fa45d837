/*
 * Lays out the comparison window and keeps its widgets and a CDiffDlg in step, both ways. What the
 * user does goes to the logic as userEdited, userClicked and userDoubleClicked; what the logic
 * changes comes back by control id through the listener, which runs syncControl. The listener
 * captures the view, so it is set last in the constructor, when the widgets exist, and cleared
 * first in the destructor.
 */
#include "app/ui/CDiffDlgView.h"

#include "app/ui/AppIcon.h"
#include "app/ui/ControlNames.h"
#include "app/ui/ControlTexts.h"
#include "app/ui/ReportGridModel.h"
#include "app/ui/ReportGridView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDiffDlgView::CDiffDlgView(std::unique_ptr<CDiffDlg> dlg, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , dlg_(std::move(dlg))
{
    setObjectName(controlName(CDiffDlg::kDialogId));
    setWindowTitle(QString::fromUtf8(CDiffDlg::kCaption));
    setWindowIcon(lundraxIcon());

    CDiffDlg& d = *dlg_;
    // The row callback holds a reference to the logic, so the model must be gone before dlg_ is.
    model_ = new ReportGridModel(
        d.list(), [&d](int row) { return d.rowBackground(row); },
        [](int column) { return column == CDiffDlg::kColExperimentalValue || column == CDiffDlg::kColControlValue; },
        this);
    list_ = new ReportGridView(model_, this);
    list_->setObjectName(controlName(CDiffDlg::kList));
    connect(list_, &QTableView::doubleClicked, this, [this] { dlg_->userDoubleClicked(); });

    // Builds one group's box. Column 0 holds the two name controls and takes the spare width; only
    // the image row has a save button, in column 2.
    const auto group = [this](const char* title, int tableName, int loadTable, int imageName, int loadImage,
                              int saveImage) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(makeControl(tableName), 0, 0);
        grid->addWidget(makeControl(loadTable), 0, 1);
        grid->addWidget(makeControl(imageName), 1, 0);
        grid->addWidget(makeControl(loadImage), 1, 1);
        grid->addWidget(makeControl(saveImage), 1, 2);
        grid->setColumnStretch(0, 1);
        return box;
    };
    auto* groups = new QHBoxLayout;
    groups->addWidget(group("Experimental Group", CDiffDlg::kExperimentalTableName, CDiffDlg::kLoadExperimentalTable,
                            CDiffDlg::kExperimentalImageName, CDiffDlg::kLoadExperimentalImage,
                            CDiffDlg::kSaveExperimentalImage));
    groups->addWidget(group("Control Group", CDiffDlg::kControlTableName, CDiffDlg::kLoadControlTable,
                            CDiffDlg::kControlImageName, CDiffDlg::kLoadControlImage, CDiffDlg::kSaveControlImage));

    auto* commands = new QHBoxLayout;
    commands->addWidget(new QLabel(QStringLiteral("filter:"), this));
    commands->addWidget(makeControl(CDiffDlg::kFilter), 1);
    commands->addWidget(makeControl(CDiffDlg::kOnlyDiff));
    commands->addStretch(1);
    for (int id : {CDiffDlg::kStartDiff, CDiffDlg::kCopyToControl, CDiffDlg::kCopyToExperimental})
        commands->addWidget(makeControl(id));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(commands);
    layout->addWidget(list_, 1);
    resize(820, 600);

    d.controls().setListener([this](int id) { syncControl(id); });
}

CDiffDlgView::~CDiffDlgView()
{
    // The list and its model read the logic, which goes first.
    dlg_->controls().setListener(nullptr);
    // Left to Qt, both would be deleted as children in the base destructor, after the member dlg_
    // is destroyed. The list goes before the model it shows.
    delete list_;
    delete model_;
}

// Makes the widget for a control's kind and wires its user signal to the logic; kinds other than
// Edit and CheckBox become push buttons. The widget is entered in widgets_ before syncControl
// runs, because syncControl looks it up there for its first text and state.
QWidget* CDiffDlgView::makeControl(int id)
{
    const ControlState& state = dlg_->controls().get(id);
    QWidget* widget = nullptr;
    switch (state.kind) {
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(this);
        // textEdited comes from the user's editing and not from setText, so text shown by
        // syncControl is not sent back as an edit.
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            if (!syncing_)
                dlg_->userEdited(id, text.toStdString());
        });
        widget = edit;
        break;
    }
    case ControlKind::CheckBox: {
        auto* check = new QCheckBox(this);
        connect(check, &QCheckBox::clicked, this, [this, id] {
            if (!syncing_)
                dlg_->userClicked(id);
        });
        widget = check;
        break;
    }
    default: {
        auto* button = new QPushButton(this);
        // Enter clicks nothing.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (!syncing_)
                dlg_->userClicked(id);
        });
        widget = button;
        break;
    }
    }
    widget->setObjectName(controlName(id));
    widgets_[id] = widget;
    syncControl(id);
    return widget;
}

QWidget* CDiffDlgView::control(int id) const
{
    const auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

// Copies the logic's state of one control into its widget. An id with no widget here is ignored,
// so the listener may be called for controls this window does not show.
void CDiffDlgView::syncControl(int id)
{
    QWidget* widget = control(id);
    if (!widget)
        return;
    const ControlState& state = dlg_->controls().get(id);
    syncing_ = true;
    widget->setEnabled(state.enabled);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        showEditText(*edit, state.text);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        check->setText(controlCaption(state.text));
        check->setChecked(state.checked);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(controlCaption(state.text));
    }
    syncing_ = false;
}

// QDialog sends Esc here and would hide the window without a close event. Going through close()
// lets closeEvent ask the logic first; closeEvent does not call the base version, which would call
// reject again.
void CDiffDlgView::reject()
{
    close();
}

void CDiffDlgView::closeEvent(QCloseEvent* event)
{
    // The user may keep the window for changes not saved yet.
    if (dlg_->onClose())
        event->accept();
    else
        event->ignore();
}
