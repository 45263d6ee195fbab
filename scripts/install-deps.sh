#!/usr/bin/env bash
# Installs the Debian 12 packages Gallop needs to build, run and test; with --packaging also
# what scripts/package.sh checks the .deb with.
# The one place that owns the package list; everything else calls this.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libbullet-dev libsqlite3-dev libspdlog-dev libfmt-dev libglm-dev
  libtomlplusplus-dev nlohmann-json3-dev libcli11-dev
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libimgui-dev libstb-dev
  fonts-dejavu-core
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Mesa's software OpenGL for windows without a GPU (the offscreen driver goes through EGL),
  # and a virtual X server with real keyboard and mouse input for the window tests.
  libgl1-mesa-dri libglx-mesa0 libegl1 libegl-mesa0
  xvfb xauth xdotool libx11-dev
  # The browser build's tests: headless chromium (WebGL 2 on its software renderer), driven
  # from node by puppeteer-core (tests/web/package.json, from npm).
  chromium nodejs
  # The install test's validators: the desktop entry, the AppStream metadata, the manual.
  desktop-file-utils appstream man-db groff-base
)
# The .deb's checks: lintian, and debootstrap for a clean Debian 12 chroot.
if [ "${1:-}" = "--packaging" ]; then
  PACKAGES+=(lintian debootstrap)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
