# Headless Wayland compositors for the tests. Sourced by scripts/desktop; not run.

TOLVY_WAYLAND_USER=brisko-tolvy-wl

# Sets runas (a command prefix) and owner: who the compositor runs as. As root that is an
# unprivileged user of its own; a root client can still reach its socket.
wayland_user() {
    runas=()
    owner=$(id -un)
    [ "$(id -u)" -eq 0 ] || return 0
    # Two test runs can start their compositors at once; useradd locks nothing itself.
    flock /tmp/.brisko-tolvy-wl.lock sh -c "id -u $TOLVY_WAYLAND_USER >/dev/null 2>&1 ||
        useradd --system --no-create-home --home-dir /nonexistent \
            --shell /usr/sbin/nologin $TOLVY_WAYLAND_USER"
    runas=(setpriv --reuid="$(id -u "$TOLVY_WAYLAND_USER")"
        --regid="$(id -g "$TOLVY_WAYLAND_USER")" --clear-groups)
    owner=$TOLVY_WAYLAND_USER
}

wayland_alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }

wayland_stop() {
    local dir=$1 pid sock
    [ -d "$dir" ] || return 0
    sock=$(sed -n 's/^SWAYSOCK=//p' "$dir/env" 2>/dev/null || true)
    [ -S "$sock" ] && SWAYSOCK=$sock timeout 5 swaymsg exit >/dev/null 2>&1 || true
    # A compositor's own children (such as a hung child of a fork) go with it.
    local children=""
    pid=$(cat "$dir/compositor.pid" 2>/dev/null || true)
    [ -z "$pid" ] || children=$(pgrep -P "$pid" || true)
    for pid in $(cat "$dir/compositor.pid" "$dir/session.pid" "$dir/system.pid" 2>/dev/null ||
        true) $children; do
        for _ in $(seq 30); do wayland_alive "$pid" || break; sleep 0.1; done
        wayland_alive "$pid" && kill "$pid" 2>/dev/null || true
        for _ in $(seq 20); do wayland_alive "$pid" || break; sleep 0.1; done
        wayland_alive "$pid" && kill -9 "$pid" 2>/dev/null || true
    done
    # The document portal that GNOME's session starts mounts itself there.
    [ ! -d "$dir/run/doc" ] || fusermount3 -u -z "$dir/run/doc" 2>/dev/null || true
    rm -rf "$dir"
}

# wayland_wait DIR PID CHECK: waits up to 15 s for CHECK while PID lives.
wayland_wait() {
    local dir=$1 pid=$2 check=$3
    for _ in $(seq 150); do
        sh -c "$check" >/dev/null 2>&1 && return 0
        wayland_alive "$pid" || break
        sleep 0.1
    done
    say "the compositor in $dir did not come up: $(tail -n 5 "$dir"/*.log | tr '\n' ' ')"
    return 1
}

wayland_start_sway() {
    local dir=$1 size=$2 pid socket ipc
    cat >"$dir/config" <<CONFIG
xwayland disable
output HEADLESS-1 resolution $size position 0 0
default_border none
CONFIG
    (cd "$dir" && exec "${runas[@]}" env -i PATH=/usr/bin:/bin HOME="$dir/home" \
        XDG_RUNTIME_DIR="$dir/run" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_RENDERER=pixman dbus-run-session -- sway -c "$dir/config" \
        >"$dir/sway.log" 2>&1) &
    pid=$!
    echo "$pid" >"$dir/session.pid"
    wayland_wait "$dir" "$pid" "ls '$dir'/run/sway-ipc.*.sock && ls '$dir'/run/wayland-[0-9]" ||
        return 1
    ipc=$(ls "$dir"/run/sway-ipc.*.sock | head -n 1)
    socket=$(ls "$dir"/run/wayland-[0-9]* | grep -v '\.lock$' | head -n 1)
    # The IPC socket is named after sway's process.
    basename "$ipc" | sed 's/^sway-ipc\.[0-9]*\.\([0-9]*\)\.sock$/\1/' >"$dir/compositor.pid"
    printf 'WAYLAND_DISPLAY=%s\nSWAYSOCK=%s\n' "$socket" "$ipc" >"$dir/env"
}

# KWin as the user who runs this (it does not refuse root), from a copy: the installed
# binary's file capability is refused in a container. DIR/share/applications gets the
# desktop files given, whose X-KDE-* keys let their programs use KWin's restricted
# interfaces. The session bus's address goes to DIR/env too.
wayland_start_kwin() {
    local dir=$1 size=$2 pid
    shift 2
    cp /usr/bin/kwin_wayland "$dir/kwin_wayland"
    mkdir -p "$dir/share/applications"
    [ $# -eq 0 ] || cp "$@" "$dir/share/applications/"
    cat >"$dir/session" <<SESSION
#!/bin/sh
printf 'DBUS_SESSION_BUS_ADDRESS=%s\\n' "\$DBUS_SESSION_BUS_ADDRESS" >"$dir/bus"
QT_QPA_PLATFORM=wayland dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP \\
    XDG_DATA_DIRS QT_QPA_PLATFORM XDG_RUNTIME_DIR HOME
echo \$\$ >"$dir/compositor.pid"
exec "$dir/kwin_wayland" --virtual --width ${size%x*} --height ${size#*x} --no-lockscreen \\
    --socket wayland-kwin
SESSION
    chmod 755 "$dir/session"
    (cd "$dir" && exec env -i PATH=/usr/bin:/bin HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" \
        XDG_CURRENT_DESKTOP=KDE XDG_DATA_DIRS="$dir/share:/usr/local/share:/usr/share" \
        WAYLAND_DISPLAY=wayland-kwin dbus-run-session -- "$dir/session" >"$dir/kwin.log" 2>&1) &
    pid=$!
    echo "$pid" >"$dir/session.pid"
    wayland_wait "$dir" "$pid" "test -S '$dir/run/wayland-kwin' && test -s '$dir/bus' &&
        WAYLAND_DISPLAY='$dir/run/wayland-kwin' DBUS_SESSION_BUS_ADDRESS=\$(sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p' '$dir/bus') \
        dbus-send --session --print-reply --dest=org.kde.KWin /KWin org.freedesktop.DBus.Peer.Ping" ||
        return 1
    printf 'WAYLAND_DISPLAY=%s\n' "$dir/run/wayland-kwin" >"$dir/env"
    cat "$dir/bus" >>"$dir/env"
}

# GNOME Shell headless with one virtual monitor, as the user who runs this. It needs a
# system bus: a private one in DIR. Its portal backend finds the session's display from
# the activation environment.
wayland_start_gnome() {
    local dir=$1 size=$2 pid
    cat >"$dir/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$dir/system.conf" --nofork --nopidfile >"$dir/system.log" 2>&1 &
    echo $! >"$dir/system.pid"
    cat >"$dir/session" <<SESSION
#!/bin/sh
printf 'DBUS_SESSION_BUS_ADDRESS=%s\\n' "\$DBUS_SESSION_BUS_ADDRESS" >"$dir/bus"
GDK_BACKEND=wayland dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP \\
    XDG_RUNTIME_DIR HOME GDK_BACKEND DBUS_SYSTEM_BUS_ADDRESS
echo \$\$ >"$dir/compositor.pid"
exec gnome-shell --headless --wayland --no-x11 --virtual-monitor $size \\
    --wayland-display wayland-gnome
SESSION
    chmod 755 "$dir/session"
    (cd "$dir" && exec env -i PATH=/usr/bin:/bin HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" \
        XDG_CURRENT_DESKTOP=GNOME WAYLAND_DISPLAY=wayland-gnome \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system_bus_socket" \
        dbus-run-session -- "$dir/session" >"$dir/gnome-shell.log" 2>&1) &
    pid=$!
    echo "$pid" >"$dir/session.pid"
    wayland_wait "$dir" "$pid" "test -S '$dir/run/wayland-gnome' && test -s '$dir/bus' &&
        DBUS_SESSION_BUS_ADDRESS=\$(sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p' '$dir/bus') \
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Peer.Ping" || return 1
    # GNOME Shell 43 starts ibus-daemon a moment after it answers, running JavaScript in the
    # child of a fork; on a busy machine that child can deadlock, and the shell waits for it
    # for good. The shell is ready once that start is over: the daemon runs, or the log says
    # it could not start (it is not installed here). A shell that gets no further, or then
    # answers no more, is started again.
    local spawned=""
    for _ in $(seq 200); do
        if grep -q "Failed to launch ibus-daemon" "$dir/gnome-shell.log" ||
            pgrep -x ibus-daemon -P "$(cat "$dir/compositor.pid")" >/dev/null; then
            spawned=1
            break
        fi
        wayland_alive "$pid" || break
        sleep 0.1
    done
    [ -n "$spawned" ] || { say "GNOME Shell in $dir hung starting ibus-daemon"; return 1; }
    sleep 2
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p' "$dir/bus") \
        timeout 10 gdbus call --session --timeout 5 --dest org.gnome.Shell \
        --object-path /org/gnome/Shell --method org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 ||
        { say "GNOME Shell in $dir hung after its start"; return 1; }
    printf 'WAYLAND_DISPLAY=%s\n' "$dir/run/wayland-gnome" >"$dir/env"
    cat "$dir/bus" >>"$dir/env"
}

wayland_main() {
    local cmd=$1 which dir size=1280x720
    case "$cmd" in
    stop-wayland)
        wayland_stop "$2"
        return
        ;;
    esac
    [ $# -ge 3 ] || usage
    which=$2 dir=$3
    shift 3
    local files=()
    while [ $# -gt 0 ]; do
        case "$1" in
        --size) size=$2; shift ;;
        --desktop-file) files+=("$2"); shift ;;
        *) usage ;;
        esac
        shift
    done
    wayland_stop "$dir"
    runas=()
    owner=$(id -un)
    [ "$which" != sway ] || wayland_user
    mkdir -p "$dir/run" "$dir/home"
    chmod 755 "$dir"
    chmod 700 "$dir/run"
    chown "$owner" "$dir/run" "$dir/home"
    case "$which" in
    sway) wayland_start_sway "$dir" "$size" || { wayland_stop "$dir"; return 1; } ;;
    kwin) wayland_start_kwin "$dir" "$size" "${files[@]}" || { wayland_stop "$dir"; return 1; } ;;
    gnome)
        local try
        for try in 1 2 3; do
            wayland_start_gnome "$dir" "$size" && break
            wayland_stop "$dir"
            [ "$try" -lt 3 ] || return 1
            mkdir -p "$dir/run" "$dir/home"
            chmod 700 "$dir/run"
        done
        ;;
    *) usage ;;
    esac
    say "$which running headless in $dir"
}
