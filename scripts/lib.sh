# Shared by scripts/run, scripts/test and scripts/desktop. Source it; do not run it.

TOLVY_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the build, the program and its tests need. Qt Charts' CMake files ask for
# Qt OpenGL's, which Debian's qt6-charts-dev does not pull in.
TOLVY_BUILD_PACKAGES="cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  libqt6svg6 libqt6sql6-sqlite qt6-qpa-plugins libgl-dev libx11-dev libxss-dev libxext-dev
  libxcb1-dev libxcb-shm0-dev libjpeg-dev qt6-charts-dev libzip-dev libsodium-dev
  libqt6opengl6-dev libwayland-dev wayland-protocols plasma-wayland-protocols qt6-wayland"
TOLVY_DESKTOP_PACKAGES="xvfb xserver-xephyr openbox trayer xdotool x11-utils x11-xserver-utils
  xauth imagemagick sqlite3 procps util-linux mount e2fsprogs faketime
  python3 poppler-utils dbus-daemon dbus-bin haskell-status-notifier-item-utils
  haskell-gtk-sni-tray-utils sway wtype dbus kwin-wayland gnome-shell xdg-desktop-portal
  xdg-desktop-portal-gnome openssl unzip zip"
# What the checks of an installation and of the Debian package use (scripts/test,
# scripts/package).
TOLVY_INSTALL_PACKAGES="desktop-file-utils appstream man-db dpkg-dev file lintian"
# What scripts/bench adds: the screenshot tool it compares against.
TOLVY_BENCH_PACKAGES="scrot"

say() { printf '==> %s\n' "$*" >&2; }

# Installs the packages that are missing; apt-get update first, sudo when not root.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}

# configure DIR TYPE [CMAKE_ARGS...]: configures DIR for the build type with the given
# cache settings; quick when nothing changed.
configure() {
    local dir=$1 type=$2
    shift 2
    cmake -S "$TOLVY_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >&2
}

# build DIR TYPE [target]: configures (once) and builds everything, or one target.
build() {
    local dir=$1 type=$2 target=${3:-}
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$TOLVY_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" >&2
    fi
    cmake --build "$dir" --parallel "$(nproc)" ${target:+--target "$target"} >&2
}
