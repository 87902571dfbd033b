#!/usr/bin/env bash
# Checks the layering of src/ (described in the README's tour) over the #include lines:
#   platform/media/  includes only platform/media/
#   platform/        includes only platform/
#   core/, playback/, mainwindow/, menu/ include each other and platform/, but not the Qt
#                    side of the controls (platform/controls/QtTerms.h, WidgetAccess.h)
# and that a window's controls() are reached only by the window's own folder, the wiring
# (core/Wiring.cpp) and the tests. Prints each breach and exits non-zero if there is one.
set -euo pipefail
src=$(cd "$(dirname "$0")/../src" && pwd)
cd "$src"
status=0

allowed_for() {
    case $1 in
        platform/media/*) echo "platform/media/" ;;
        platform/*) echo "platform/" ;;
        core/* | playback/* | mainwindow/* | menu/*) echo "core/ playback/ mainwindow/ menu/ platform/" ;;
        *) echo "core/ playback/ mainwindow/ menu/ platform/" ;;
    esac
}

while IFS= read -r file; do
    allowed=$(allowed_for "$file")
    while IFS= read -r line; do
        number=${line%%:*}
        target=$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
        [[ $target == */* ]] || continue  # a file beside this one (a test's moc, say)
        ok=0
        for prefix in $allowed; do
            [[ $target == "$prefix"* ]] && ok=1
        done
        if ((!ok)); then
            echo "src/$file:$number: includes \"$target\"; this folder may include only: $allowed"
            status=1
        fi
        case $file:$target in
            platform/*) ;;
            *:platform/controls/QtTerms.h | *:platform/controls/WidgetAccess.h)
                echo "src/$file:$number: includes \"$target\"; the Qt side of the controls stays in platform/"
                status=1
                ;;
        esac
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

while IFS= read -r hit; do
    file=${hit%%:*}
    case $file in
        mainwindow/*) [[ $hit == *frmPopup* ]] || continue ;;
        menu/*) [[ $hit == *frmPlayer* ]] || continue ;;
        core/Wiring.cpp) continue ;;
    esac
    echo "src/$hit: reaches into a window's controls; use the window's operations"
    status=1
done < <(grep -rnE '(\.|->)controls\(\)' --include='*.h' --include='*.cpp' . | sed 's|^\./||' |
    grep -vE '^(mainwindow/PlayerWindow|menu/PopupWindow)\.(h|cpp):' || true)

exit $status
