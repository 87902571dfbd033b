#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "player/PlayerModel.h"
#include "player/Refusals.h"

namespace adaptors {

using player::Refusal;

// The ways a file comes from outside the player's own dialog.
enum class Way { Drop, CommandLine, Launch, MediaControls };

// What became of a request: taken (the file opens from the event loop), or refused with the
// reason, a text naming the file for the caller to pass on.
struct OutsideOutcome {
    std::optional<Refusal> refusal;
    QString reason;
    bool taken() const { return !refusal; }
};

// The one road of a file from outside: a drop, the command line, a later launch and the media
// controls all ask here. It holds the rule of when a file is taken, what a refusal says, and
// what the user sees of it.
//
// A request is answered at once: the file is checked without changing anything, so a file
// that cannot be played leaves the song as it is. A file that can be played opens from the
// event loop, after the answer has gone out; of several waiting, only the last one opens. A
// refused file is told to the user in a box naming it (and with nothing loaded the dialog
// follows, to pick another), every time; only the media controls' caller, who asked from
// afar, is answered without a box.
class FileFromOutside {
public:
    explicit FileFromOutside(player::PlayerModel& model);
    ~FileFromOutside();
    FileFromOutside(const FileFromOutside&) = delete;
    FileFromOutside& operator=(const FileFromOutside&) = delete;

    // Busy while a dialog or a box of the player waits for the user: a file then would play
    // behind it, so none is taken.
    bool busy() const;

    // `path` is absolute.
    OutsideOutcome open(const QString& path, Way way);
    // A refusal found before there is a path (a URI that names none), in the same words.
    static OutsideOutcome refused(Refusal why, const QString& path = {});

    // What the main window binds: a refused file told in a box, then the dialog when
    // dialogAfter; and where the dialog opens next (a file opened, or one refused while
    // nothing was loaded), as after a choice in it.
    std::function<void(const QString& text, bool dialogAfter)> Tell;
    std::function<void(const QString& path)> DialogStartsAt;

private:
    void carryOut(const QString& path, Way way, const player::PlayerModel::CheckedFile& checked);
    void tell(const QString& path, Refusal why);
    void show(const QString& path, Refusal why, bool dialogAfter);

    player::PlayerModel& model_;
    QObject context_;  // the posted steps end with this object
    // Only the latest file that can be played is opened.
    quint64 latest_ = 0;
};

}  // namespace adaptors
