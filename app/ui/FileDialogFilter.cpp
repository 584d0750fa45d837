/*
 * Splits the filter at each "|" and walks the parts two at a time, turning each description and
 * pattern list into one Qt filter.
 */
#include "app/ui/FileDialogFilter.h"

QStringList qtNameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The closing "||" leaves empty parts at the end: "A|*.a||" splits into "A", "*.a", "" and
        // "", and the second pair stops the loop.
        if (description.isEmpty())
            break;
        const int open = description.lastIndexOf(QLatin1Char('('));
        if (open > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(open).trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'))) {
            if (!p.trimmed().isEmpty())
                patterns.append(p.trimmed());
        }
        filters.append(QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' '))));
    }
    return filters;
}
