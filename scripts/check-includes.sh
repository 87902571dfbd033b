#!/usr/bin/env bash
# Checks the direction of the layers of src/ (docs/ARCHITECTURE.md) over every #include, in
# quotes or in angle brackets:
#   core/ (the composition root)  may include mainwindow/ menu/ adaptors/ player/ platform/
#   mainwindow/, menu/ (views)    may include their own folder, player/ and platform/
#   adaptors/                     may include its own folder, player/ and platform/
#   player/ (the model)           may include player/ and platform/media/
#   platform/                     may include platform/ only; platform/media/ only itself
# and that nothing above platform/ includes the Qt side of the controls (QtTerms.h,
# WidgetAccess.h), reaches a window's controls() outside the window's own folder, or processes
# events in a nested loop (exec() of a dialog, a box or a loop included: only the application's
# own loop runs). Prints each breach and exits non-zero if there is one. The build holds the
# same direction (cmake/MelodeckLayers.cmake: an upward include does not compile); this check
# also covers a file no build compiles, and the rules after the includes.
set -euo pipefail
src=$(cd "$(dirname "$0")/../src" && pwd)
cd "$src"
status=0
folders="core/ mainwindow/ menu/ adaptors/ player/ platform/"

allowed_for() {
    case $1 in
        platform/media/*) echo "platform/media/" ;;
        platform/*) echo "platform/" ;;
        player/*) echo "player/ platform/media/" ;;
        mainwindow/*) echo "mainwindow/ player/ platform/" ;;
        menu/*) echo "menu/ player/ platform/" ;;
        adaptors/*) echo "adaptors/ player/ platform/" ;;
        *) echo "$folders" ;;
    esac
}

breach() {
    echo "$1"
    status=1
}

while IFS= read -r file; do
    allowed=$(allowed_for "$file")
    while IFS= read -r line; do
        number=${line%%:*}
        target=$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*/\1/' <<<"$line")
        [[ $target == */* ]] || continue  # a file beside this one (a test's moc, say)
        ours=0
        for prefix in $folders; do
            [[ $target == "$prefix"* ]] && ours=1
        done
        ((ours)) || continue  # a library's header
        ok=0
        for prefix in $allowed; do
            [[ $target == "$prefix"* ]] && ok=1
        done
        ((ok)) || breach "src/$file:$number: includes \"$target\"; this folder may include only: $allowed"
        case $file:$target in
            platform/*) ;;
            *:platform/controls/QtTerms.h | *:platform/controls/WidgetAccess.h)
                breach "src/$file:$number: includes \"$target\"; the Qt side of the controls stays in platform/"
                ;;
        esac
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" || true)
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

# A window's controls belong to the folder of the window (mainwindow/ or menu/), which the
# include rule keeps apart; nothing else reaches them.
while IFS= read -r hit; do
    breach "src/$hit: reaches into a window's controls; use the window's operations"
done < <(grep -rnE '(\.|->)controls\(\)' --include='*.h' --include='*.cpp' . | sed 's|^\./||' |
    grep -vE '^(mainwindow|menu|platform)/' || true)

# Application code never runs a nested event loop of its own: a step that must wait for the
# window is posted to the event loop instead.
while IFS= read -r hit; do
    breach "src/$hit: processes events in a nested loop; post the next step instead"
done < <(grep -rnE 'processEvents|QEventLoop|sendPostedEvents' --include='*.h' --include='*.cpp' . |
    sed 's|^\./||' | grep -vE '^platform/' || true)

# Nor does anything in src/ wait in a dialog's, a box's or a menu's exec(): each opens and answers
# through a signal or a continuation. The application's own loop is the one exec() there is.
while IFS= read -r hit; do
    breach "src/$hit: runs a nested event loop (exec()); open it and answer through a signal"
done < <(grep -rnE '(\.|->|::|\b)exec\(' --include='*.h' --include='*.cpp' . | sed 's|^\./||' |
    grep -vE ':[[:space:]]*(//|\*)' |
    grep -vE '^core/[^:]*:[0-9]+:.*\bQ(Core|Gui)?Application::exec\(\)' || true)

exit $status
