/*
 * Sets the application's font to a fixed pixel size and measures how much width a control leaves
 * for its caption. The measurement asks the widget's current style for the size of an empty
 * control and subtracts that from the real width, so it follows whatever style is in use.
 */
#include "app/ui/DialogFont.h"

#include "app/model/maindialog/MainDialogResource.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

QFont dialogFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

void useDialogFont()
{
    QApplication::setFont(dialogFont(MainDialogResource::kFontPixels));
}

int captionRoom(const QWidget& control)
{
    // What the style adds around a caption of no width, as a control's size
    // hint adds it around its text.
    if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        // Some styles draw a wider frame around default and auto-default buttons, so both flags
        // must be in the option for the measured frame to match.
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        const QSize around = button->style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, 0), button);
        // With a button 75 pixels wide and 20 pixels of frame and margins, 55 remain; a control
        // narrower than its own frame gives a negative result.
        return button->width() - around.width();
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(check);
        // A caption of some text: the gap between indicator and caption counts.
        option.text = QStringLiteral(" ");
        const QSize around = check->style()->sizeFromContents(QStyle::CT_CheckBox, &option, QSize(0, 0), check);
        return check->width() - around.width();
    }
    // QLabel applies its margin on both sides: a contents width of 100 with a margin of 2 leaves
    // 96.
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->contentsRect().width() - 2 * label->margin();
    if (const auto* group = qobject_cast<const QGroupBox*>(&control))
        return group->contentsRect().width();
    return -1;
}
