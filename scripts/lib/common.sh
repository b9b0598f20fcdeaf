# Shared by the set-up commands: the packages they need and the builds.
qm_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
qm_build="${QM_BUILD_ROOT:-$qm_root/build}"
# Build jobs: every processor unless QM_JOBS says otherwise.
qm_jobs="${QM_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# What each command needs: building the Windows program, running it, then the
# tests, the benchmarks, the installer and fuzzing.
qm_packages_build=(
    cmake make
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
)
qm_packages_run=(
    "${qm_packages_build[@]}" wine wine64 libgl1-mesa-dri xvfb xauth x11-utils fonts-dejavu-core
)
qm_packages_test=(
    g++ googletest libgtest-dev libgif-dev x11-apps x11-xserver-utils xdotool imagemagick nsis
)
# The pages' picture is a capture under Wine, converted by ImageMagick.
qm_packages_package=("${qm_packages_build[@]}" wine wine64 nsis imagemagick)
qm_packages_bench=(
    g++ libbenchmark-dev hyperfine libpixman-1-dev libsdl2-dev libx11-dev pkg-config gifsicle
)
# libFuzzer's run-time comes with libclang-rt-dev; giflib reads the GIF writer's frames back.
qm_packages_fuzz=(cmake make clang libclang-rt-dev libgif-dev)

# qm_ensure_packages USE...: installs the missing Debian packages of the uses
# named (run, test, bench, package, fuzz) as root, or names them and stops.
qm_ensure_packages() {
    local wanted=() use missing=() p
    [ $# -gt 0 ] || { echo "qm_ensure_packages: name the uses (run, test, bench, package, fuzz)" >&2; exit 2; }
    for use in "$@"; do
        case "$use" in
            run) wanted+=("${qm_packages_run[@]}") ;;
            test) wanted+=("${qm_packages_test[@]}") ;;
            bench) wanted+=("${qm_packages_bench[@]}") ;;
            package) wanted+=("${qm_packages_package[@]}") ;;
            fuzz) wanted+=("${qm_packages_fuzz[@]}") ;;
            *) echo "qm_ensure_packages: no use \"$use\"" >&2; exit 2 ;;
        esac
    done
    for p in "${wanted[@]}"; do
        [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them with: sudo apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
        echo "apt-get could not install: ${missing[*]}" >&2
        exit 1
    }
}

# qm_configure DIR ARGS...: configures a build tree, afresh whenever the
# arguments or the toolchain file differ from those it was configured with.
qm_configure() {
    local dir="$1"; shift
    local stamp="$dir/quillmoor-configure.txt" wanted arg
    wanted=$(printf '%s\n' "$@")
    for arg in "$@"; do
        case "$arg" in
            -DCMAKE_TOOLCHAIN_FILE=*) wanted+=$'\n'$(sha256sum "${arg#*=}" 2>/dev/null) ;;
        esac
    done
    if [ -f "$dir/CMakeCache.txt" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
        return 0
    fi
    local fresh=()
    [ -f "$dir/CMakeCache.txt" ] && fresh=(--fresh)
    rm -f "$stamp"
    echo "Configuring ${dir#"$qm_root"/}"
    cmake "${fresh[@]}" -S "$qm_root" -B "$dir" "$@" >/dev/null || return 1
    printf '%s' "$wanted" >"$stamp"
}

# qm_build_targets DIR [TARGET...]: cmake's output of building the tree, all of
# it or the targets named; fails with the first target that fails.
qm_build_targets() {
    local dir="$1" target; shift
    if [ $# -eq 0 ]; then
        cmake --build "$dir" -j"$qm_jobs" 2>&1
        return
    fi
    # One target at a time: a build that regenerates the tree first would
    # not know the targets that the regeneration added.
    for target in "$@"; do
        cmake --build "$dir" -j"$qm_jobs" --target "$target" 2>&1 || return 1
    done
}

# qm_announce_work MESSAGE LOG: copies a build's output into LOG and prints
# MESSAGE at the first line that stands for work, so that a tree that is up
# to date builds in silence.
qm_announce_work() {
    local line said=0
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$2"
        if [ $said -eq 0 ] && ! [[ $line =~ Built\ target|Consolidate\ compiler\ generated ]]; then
            echo "$1"
            said=1
        fi
    done
}

# qm_build_tree DIR [TARGET...]: builds the tree, all of it or the targets named; on
# failure the compiler's errors are shown.
qm_build_tree() {
    local dir="$1"; shift
    local log errors built=1
    log=$(mktemp)
    # A build that compiles is silent for a while: say what is being built.
    qm_build_targets "$dir" "$@" |
        qm_announce_work "Building ${*:-everything} in ${dir#"$qm_root"/} with $qm_jobs jobs (QM_JOBS sets the number)" "$log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || built=0
    if [ $built -eq 1 ]; then
        rm -f "$log"
        return 0
    fi
    errors=$(grep -E -A3 'error|undefined reference' "$log" | head -60)
    echo "Build of $dir failed:" >&2
    if [ -n "$errors" ]; then echo "$errors" >&2; else tail -40 "$log" >&2; fi
    rm -f "$log"
    return 1
}

qm_windows_toolchain="-DCMAKE_TOOLCHAIN_FILE=$qm_root/cmake/mingw-w64.cmake"

# qm_build_windows [TARGET...]: the Windows tree of the tests, all of it or the targets named.
qm_build_windows() {
    qm_configure "$qm_build/win" "$qm_windows_toolchain" -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BENCHMARKS=OFF &&
        qm_build_tree "$qm_build/win" "$@"
}

# qm_build_windows_app [TARGET...]: the Windows tree without tests, for running
# the program and the benchmarks; only the targets named are built.
qm_build_windows_app() {
    qm_configure "$qm_build/win-app" "$qm_windows_toolchain" -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_TESTS=OFF &&
        qm_build_tree "$qm_build/win-app" "$@"
}
