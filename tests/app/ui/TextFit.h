#pragma once

// Whether a control shows its whole caption: the caption's advance in the
// control's font against the width the control gives its text.

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>

// The width a control gives its text: a push button's or check box's
// contents rectangle as its style lays it out, a label's or group frame's
// contents width; -1 for any other widget.
inline int contentsWidth(const QWidget& control)
{
    if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(check);
        return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).width();
    }
    if (qobject_cast<const QLabel*>(&control) || qobject_cast<const QGroupBox*>(&control))
        return control.contentsRect().width();
    return -1;
}

// A caption as it shows: "&&" as "&", a single "&" (a mnemonic) dropped.
inline QString shownText(const QString& caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown.append(caption[i]);
    }
    return shown;
}

// The caption of a button, check box, label or group frame as it shows.
inline QString captionOf(const QWidget& control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return shownText(button->text());
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(&control))
        return shownText(group->title());
    return QString();
}

// "text: advance > room" when `text` does not fit the control in its font;
// empty when it does.
inline QString clipped(const QWidget& control, const QString& text)
{
    const int advance = control.fontMetrics().horizontalAdvance(text);
    const int room = contentsWidth(control);
    if (advance <= room)
        return QString();
    return QStringLiteral("%1: %2 > %3").arg(text).arg(advance).arg(room);
}

// Every caption of a control the window shows that does not fit, as above.
inline QStringList clippedCaptions(const QWidget& window)
{
    QStringList clippedOnes;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        const QString text = captionOf(*control);
        if (control->isVisibleTo(&window) && !text.isEmpty() && contentsWidth(*control) >= 0) {
            const QString c = clipped(*control, text);
            if (!c.isEmpty())
                clippedOnes.append(c);
        }
    }
    return clippedOnes;
}
