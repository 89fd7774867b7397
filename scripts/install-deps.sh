#!/usr/bin/env bash
# Installs the Debian packages Velvet Tide needs to build and run (and with --tests, to test),
# when any is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config libwebp-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
  libx11-dev libxext-dev libxrandr-dev libxdamage-dev libxcomposite-dev libfltk1.3-dev
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev  # velvettide on Wayland
  libxss-dev plasma-wayland-protocols  # the idle watcher: X's MIT-SCREEN-SAVER, KDE's idle protocol
  libsystemd-dev  # sd-bus: the idle watcher's GNOME idle monitor and the session's inhibits
  xvfb xdotool xauth
)
# With --tests also what only the tests use: the real screen-saver daemon for the hack, and the
# checkers of the installed files and of the Debian package (dpkg-shlibdeps, lintian, ...).
if [ "${1:-}" = "--tests" ]; then
  PACKAGES+=(xscreensaver lintian appstream desktop-file-utils dpkg-dev file man-db
             openbox picom libgl1-mesa-dri libglx-mesa0)
  PACKAGES+=(sway grim wtype xwayland libwayland-dev libwayland-bin)  # the tests on a headless sway
  # velvettide's own: the idle daemon, a wallpaper, a still window, weston without layer-shell
  # (its GL renderer on Mesa's software one).
  PACKAGES+=(swayidle swaybg foot fonts-dejavu-core weston libegl-mesa0 libgl1-mesa-dri)
  # The idle watcher on GNOME and KDE: a private bus, mutter and kwin headless, the screen of
  # mutter through its screen cast and pipewire.
  PACKAGES+=(dbus-daemon dbus-bin mutter kwin-wayland pipewire wireplumber gstreamer1.0-pipewire
             gstreamer1.0-tools gstreamer1.0-plugins-base)
fi

exec bash "$(dirname "$0")/install-missing.sh" "${PACKAGES[@]}"
