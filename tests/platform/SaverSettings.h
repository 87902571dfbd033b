#pragma once

#include <QList>
#include <QString>
#include <utility>

// The settings one copy of profile_saver writes: set "a" short, set "b" much longer, so a save
// of one over the other shows any tail or cut it leaves.
inline QList<std::pair<QString, QString>> saverSettings(const QString& set) {
    if (set == QLatin1String("a")) {
        return {{"Left", "10"}, {"Top", "20"}, {"OnTop", "0"}, {"Repeat", "1"}, {"Volume", "5"}};
    }
    return {{"Left", "12345.5"}, {"Top", "67890.25"}, {"OnTop", "-1"},
            {"Repeat", "0"},     {"Volume", "100"},   {"Note", QString(300, u'b')}};
}
