#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace platform {

// One choice of the dialog's file type list: its description and the names it lets through.
struct NameFilter {
    QString description;
    QList<QRegularExpression> patterns;  // empty: every file

    // Whether a file of this shown name is listed; letter case does not count.
    bool matches(const QString& shown) const;
};

// The dialog's filter text, pairs of description and patterns separated by "|" (patterns
// separated by ";"), e.g. "Text (*.txt)|*.txt|All (*.*)|*.*|". "*.*" means every file, also a
// name without a dot. A pair without patterns lets every file through; without any pair the
// list has one choice for every file.
QList<NameFilter> parseNameFilters(const QString& filter);

}  // namespace platform
