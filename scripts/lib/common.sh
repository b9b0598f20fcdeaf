# Shared by the set-up commands: the packages they need and the builds.
qm_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
qm_build="${QM_BUILD_ROOT:-$qm_root/build}"
qm_jobs=$(nproc 2>/dev/null || echo 2)

qm_packages=(
    cmake make g++ googletest libgtest-dev libbenchmark-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
    wine wine64 libgl1-mesa-dri
    xvfb xauth x11-utils x11-xserver-utils x11-apps xdotool imagemagick hyperfine
    libpixman-1-dev libsdl2-dev libx11-dev pkg-config
)

# Installs the missing Debian packages (as root), or names them and stops.
qm_ensure_packages() {
    local missing=() p
    for p in "${qm_packages[@]}"; do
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

# qm_configure DIR ARGS...: configures a build tree once, then only builds.
qm_configure() {
    local dir="$1"; shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$qm_root" -B "$dir" "$@" >/dev/null || return 1
    fi
}

# qm_build_windows [TARGET...]: the Windows tree, all of it or the targets named.
qm_build_windows() {
    qm_configure "$qm_build/win" -DCMAKE_TOOLCHAIN_FILE="$qm_root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release &&
        cmake --build "$qm_build/win" -j"$qm_jobs" ${1:+--target "$@"}
}
