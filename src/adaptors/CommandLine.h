#pragma once

#include <QString>
#include <QStringList>

namespace adaptors {

// What the arguments ask of the program. The program plays one file at a time, so of
// several files only the first is opened.
struct CommandLine {
    enum Action {
        Run,    // start the player, and open `file` when there is one
        Print,  // write `text` to standard output and end with exit code 0
        Fail,   // write `text` to standard error and end with exit code 2
    };
    Action action = Run;
    QString text;
    QString file;  // absolute (unless the current folder is unknown); empty when none was named
    // Run as a player of its own even when one already runs in the session.
    bool newInstance = false;
    int exitCode() const { return action == Fail ? 2 : 0; }
};

// `arguments` without the program's own name; relative file names are taken against
// `currentFolder`, and "." and ".." are left in them for the file system. Options may stand
// anywhere; "--" ends them.
CommandLine parseCommandLine(const QStringList& arguments, const QString& currentFolder);

}  // namespace adaptors
