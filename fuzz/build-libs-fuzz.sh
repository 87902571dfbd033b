#!/usr/bin/env bash
# Builds libmpg123 and TagLib from Debian's source packages with coverage and sanitizers, links
# the media fuzzer against them and runs it, so the fuzzer sees inside the parsers too:
#   [FUZZ_JOBS=N] build-libs-fuzz.sh BUILD_DIR [RUNS]
# RUNS is the number of executions (default one million; 0 builds only), shared among N
# fuzzing processes (default 1). The system's apt
# configuration is left alone: the source entries, lists and caches live in BUILD_DIR/apt.
# Exits non-zero when the fuzzer finds a crash, a leak or undefined behaviour; the input that
# caused it is left in BUILD_DIR as crash-*, leak-* or similar.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
runs=${2:-1000000}
jobs=${JOBS:-8}

apt_dir="$build/apt"
prefix="$build/prefix"
sources="$build/sources"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$sources"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::State::status=/var/lib/dpkg/status" -o "APT::Sandbox::User=root")

# Unpacks a downloaded source package: the upstream tarball checked against the .dsc's
# checksums, Debian's folder over it and Debian's patches applied. Done by hand because the
# archive does not always carry the upstream signature (.asc) that dpkg-source insists on.
unpack() {  # .dsc -> folder
    local dsc=$1 folder=$2
    (cd "$sources" &&
        awk '/^Checksums-Sha256:/{on=1;next} /^[^ ]/{on=0} on && $3 !~ /\.asc$/ {print $1"  "$3}' \
            "$dsc" | sha256sum -c --quiet -)
    mkdir -p "$folder"
    tar -xf "$(ls "$sources"/*.orig.tar.* | grep -v '\.asc$' | grep "/$(basename "$dsc" | cut -d_ -f1)_")" \
        -C "$folder" --strip-components=1
    tar -xf "$(ls "$sources/$(basename "$dsc" .dsc)".debian.tar.*)" -C "$folder"
    if [[ -f $folder/debian/patches/series ]]; then
        grep -v '^\s*\(#\|$\)' "$folder/debian/patches/series" | while read -r patch _; do
            patch -s -d "$folder" -p1 <"$folder/debian/patches/$patch"
        done
    fi
}

fetch() {  # source package name -> unpacked source folder on stdout
    local package=$1
    local folder="$sources/$package"
    if [[ ! -d $folder ]]; then
        # The download fails on a missing signature file once the rest is there.
        (cd "$sources" && apt-get "${apt_options[@]}" source -q --download-only "$package" >&2) || true
        local dsc
        dsc=$(ls "$sources/${package}"_*.dsc | head -n1)
        unpack "$dsc" "$folder.partial" >&2
        mv "$folder.partial" "$folder"
    fi
    echo "$folder"
}

if [[ ! -f $apt_dir/updated ]]; then
    apt-get "${apt_options[@]}" update -q
    touch "$apt_dir/updated"
fi

export CC=clang CXX=clang++
instrument="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link"

if [[ ! -f $prefix/lib/pkgconfig/libmpg123.pc ]]; then
    mpg123_src=$(fetch mpg123)
    # The generic C decoder, so that the instrumented code is the code that runs (the
    # assembly synths would be invisible to coverage and to the sanitizers).
    (cd "$mpg123_src" &&
        CFLAGS="$instrument" LDFLAGS="-fsanitize=address,undefined" ./configure -q \
            --prefix="$prefix" --with-cpu=generic --with-audio=dummy --disable-modules \
            --disable-static --enable-shared &&
        make -s -j"$jobs" && make -s install)
fi

if [[ ! -f $prefix/lib/pkgconfig/taglib.pc ]]; then
    taglib_src=$(fetch taglib)
    cmake -S "$taglib_src" -B "$build/taglib-build" -G Ninja -DCMAKE_BUILD_TYPE=None \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=ON \
        -DBUILD_TESTING=OFF -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF \
        -DCMAKE_CXX_FLAGS="$instrument" -DCMAKE_C_FLAGS="$instrument" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
    cmake --build "$build/taglib-build" -j"$jobs"
    cmake --install "$build/taglib-build" >/dev/null
fi

project="$build/project"
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:/usr/lib/x86_64-linux-gnu/pkgconfig:/usr/share/pkgconfig" \
    cmake -S "$root" -B "$project" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMELODECK_FUZZ=ON -DMELODECK_SANITIZE=ON -DMELODECK_TESTS=OFF \
    -DCMAKE_BUILD_RPATH="$prefix/lib" >/dev/null
cmake --build "$project" --target melodeck_media_fuzzer -j"$jobs"
fuzzer="$project/fuzz/melodeck_media_fuzzer"
# The fuzzer must load the instrumented libraries, not the system's.
for library in libmpg123 libtag; do
    if ! LD_LIBRARY_PATH="$prefix/lib" ldd "$fuzzer" | grep "$library" | grep -q "$prefix"; then
        echo "the fuzzer does not load the instrumented $library" >&2
        exit 1
    fi
done
[[ $runs -gt 0 ]] || exit 0

seeds="$build/fuzz-seeds"
corpus="$build/fuzz-corpus"
rm -rf "$seeds"
"$root/fuzz/make-seeds.sh" "$seeds"
mkdir -p "$corpus"
export LD_LIBRARY_PATH="$prefix/lib"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
# Only the project's code is built to stop at undefined behaviour; TagLib's two known enum
# loads are suppressed by the file below, every other report in the libraries stops the run.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:report_error_type=1:suppressions=$root/fuzz/ubsan-libs.supp"
cd "$build"
options=(-timeout=20 -rss_limit_mb=3072 -max_len=200000 -print_final_stats=1)
jobs_to_run=${FUZZ_JOBS:-1}
if [[ $jobs_to_run -le 1 ]]; then
    exec "$fuzzer" -runs="$runs" "${options[@]}" "$corpus" "$seeds"
fi
# Parallel runs share the corpus folder (each reloads what the others add) and split the
# executions; each writes its log to fuzz-N.log here.
"$fuzzer" -jobs="$jobs_to_run" -workers="$jobs_to_run" -runs=$(((runs + jobs_to_run - 1) / jobs_to_run)) \
    "${options[@]}" "$corpus" "$seeds"
