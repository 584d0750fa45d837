#pragma once

// How the views put the logic's texts into their controls.

#include <QLineEdit>
#include <QString>

#include <string>

// A button's, check box's or group frame's caption: "&" shows as it is.
inline QString controlCaption(const std::string& text)
{
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Sets an edit field's text only when it differs, so the cursor of a field
// being typed in stays where it is.
inline void showEditText(QLineEdit& edit, const QString& text)
{
    if (edit.text() != text)
        edit.setText(text);
}

inline void showEditText(QLineEdit& edit, const std::string& text)
{
    showEditText(edit, QString::fromStdString(text));
}
