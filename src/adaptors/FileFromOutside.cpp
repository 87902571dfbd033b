#include "adaptors/FileFromOutside.h"

#include <QFileInfo>
#include <QTimer>

#include "platform/Log.h"
#include "platform/desktop/Desktop.h"
#include "platform/files/FileStatus.h"
#include "platform/media/NativePath.h"
#include "player/PlayerModel.h"

namespace adaptors {

using player::OpenResult;
using player::PlayerModel;

namespace {

// Why the file cannot be played; none when it can.
std::optional<Refusal> refusalOf(const QString& path, OpenResult check) {
    switch (check) {
        case OpenResult::Played:
        case OpenResult::Refused:
            return std::nullopt;
        case OpenResult::NotMp3:
            return Refusal::NotMp3;
        case OpenResult::Unreadable:
            break;
    }
    if (!platform::pathExists(path))
        return Refusal::Missing;
    if (!platform::isRegularFile(path))
        return Refusal::NotRegular;
    return Refusal::Unreadable;
}

// A name or a path as a message shows it: one far longer than any a user reads is shortened
// in its middle, so that what anyone sends costs no more than a line to lay out.
constexpr qsizetype kShownName = 120;
constexpr qsizetype kShownPath = 1000;

QString shown(const QString& text, qsizetype most) {
    const QString display = platform::displayPath(text);
    if (display.size() <= most)
        return display;
    qsizetype head = (most - 1) / 2;
    qsizetype tail = most - 1 - head;
    // Never between the two halves of a character outside the basic plane.
    if (display.at(head - 1).isHighSurrogate())
        --head;
    if (display.at(display.size() - tail).isLowSurrogate())
        --tail;
    return display.left(head) + u'…' + display.right(tail);
}

// The box names the file; the caller gets the whole path.
QString boxText(const QString& path, Refusal why) {
    return QStringLiteral("Soubor „%1“:\r\n").arg(shown(QFileInfo(path).fileName(), kShownName)) +
           refusalText(why);
}

}  // namespace

FileFromOutside::FileFromOutside(PlayerModel& model) : model_(model) {}

FileFromOutside::~FileFromOutside() = default;

bool FileFromOutside::busy() const {
    return platform::modalWindowOpen();
}

OutsideOutcome FileFromOutside::refused(Refusal why, const QString& path) {
    if (!refusalOfFile(why) || path.isEmpty())
        return {why, refusalText(why)};
    return {why, QStringLiteral("Soubor „%1“: ").arg(shown(path, kShownPath)) + refusalText(why)};
}

OutsideOutcome FileFromOutside::open(const QString& path, Way way) {
    if (model_.ended())
        return refused(Refusal::Ending);
    if (busy())
        return refused(Refusal::Busy);
    PlayerModel::CheckedFile checked = PlayerModel::checkAndHold(path);
    if (const std::optional<Refusal> why = refusalOf(path, checked.result)) {
        if (way != Way::MediaControls) {
            QTimer::singleShot(0, &context_, [this, path, why = *why] {
                if (!model_.ended())
                    tell(path, why);
            });
        }
        return refused(*why, path);
    }
    const quint64 serial = ++latest_;
    QTimer::singleShot(0, &context_, [this, path, way, serial, checked = std::move(checked)] {
        if (serial == latest_ && !model_.ended())
            carryOut(path, way, checked);
    });
    return {};
}

void FileFromOutside::carryOut(const QString& path, Way way,
                               const PlayerModel::CheckedFile& checked) {
    // A dialog opened between the answer and now (in the same turn of the event loop).
    if (busy()) {
        qCWarning(platform::log::files)
            << "not opened, a dialog opened first:" << platform::displayPath(path);
        return;
    }
    // Checked as the request came, moments ago: the file held open then is played.
    const OpenResult result = model_.openChecked(path, checked);
    if (result == OpenResult::Played || !model_.fileLoaded()) {
        if (DialogStartsAt)
            DialogStartsAt(path);
    }
    // Changed since it was checked: told as a refused choice of the dialog is.
    if (result != OpenResult::Played && result != OpenResult::Refused && way != Way::MediaControls)
        show(path, refusalOf(path, PlayerModel::checkFile(path)).value_or(Refusal::Unreadable),
             !model_.fileLoaded());
}

void FileFromOutside::tell(const QString& path, Refusal why) {
    // With nothing loaded the refusal is a refused choice of the dialog: the window takes its
    // no-file look, and the dialog comes next where this file is.
    const bool hadFile = model_.fileLoaded();
    if (!hadFile) {
        const bool played = model_.open(path) == OpenResult::Played;
        if (DialogStartsAt)
            DialogStartsAt(path);
        if (played)
            return;
    }
    show(path, why, !hadFile);
}

void FileFromOutside::show(const QString& path, Refusal why, bool dialogAfter) {
    if (Tell)
        Tell(boxText(path, why), dialogAfter);
}

}  // namespace adaptors
