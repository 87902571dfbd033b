#!/usr/bin/env bash
# Checks that every C++ file of the repository is formatted as .clang-format says.
# Prints the differences and exits non-zero when a file is not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format)
list_sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h'
    else
        find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0
    fi
}
files=()
while IFS= read -r -d '' file; do
    [[ -f $file ]] && files+=("$file")
done < <(list_sources)
"$format" --dry-run -Werror "${files[@]}"
