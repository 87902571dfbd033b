/*
 * Turns the dialog's filter text into choices of caseless expressions and tests names against
 * them. An empty pattern list stands for every file throughout.
 */
#include "platform/filedialog/NameFilters.h"

#include <QStringList>

namespace platform {

bool NameFilter::matches(const QString& shown) const {
    if (patterns.isEmpty())
        return true;
    for (const QRegularExpression& pattern : patterns) {
        if (pattern.match(shown).hasMatch())
            return true;
    }
    return false;
}

QList<NameFilter> parseNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QList<NameFilter> filters;
    // A trailing "|" leaves an unpaired empty part: "Text|*.txt|" splits into three, and only i =
    // 0 forms a pair.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        NameFilter choice{parts[i], {}};
        bool everything = false;
        for (const QString& part : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = part.trimmed();
            if (pattern.isEmpty())
                continue;
            if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {
                everything = true;
                continue;
            }
            // The converted expression is anchored at both ends: "*.txt" matches "a.txt" but not
            // "a.txt.bak".
            choice.patterns.append(
                QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                   QRegularExpression::CaseInsensitiveOption));
        }
        // One catch-all outweighs its neighbours: "*.mp3;*.*" ends with no patterns and so lets
        // everything through.
        if (everything)
            choice.patterns.clear();
        filters.append(choice);
    }
    if (filters.isEmpty())
        filters.append(NameFilter{QStringLiteral("Všechny soubory"), {}});
    return filters;
}

}  // namespace platform
