#!/usr/bin/env bash
# Builds the .deb (build/package/gallop_VERSION_ARCH.deb) and checks it: its listing and
# control fields, lintian (no errors), and then a real install in a clean Debian 12 chroot:
# `apt-get install ./gallop_*.deb`, the installed game headless, `apt-get purge`, and nothing of
# it left behind but the player's own save folder.
#   --no-chroot   skip the chroot (it needs root and a Debian mirror; about 3 minutes); a
#                 `dpkg --root` install into a scratch folder is checked instead.
set -euo pipefail
cd "$(dirname "$0")/.."
chroot_check=1
for a in "$@"; do
  case "$a" in
    --no-chroot) chroot_check=0 ;;
    *) echo "usage: scripts/package.sh [--no-chroot]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh --packaging
cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
rm -f build/package/gallop_*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls build/package/gallop_*.deb)
echo "== $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Installed-Size
dpkg-deb -c "$deb" | awk '{print $1, $2, $6}'
version=$(dpkg-deb --field "$deb" Version)
[ "$version" = "$(sed -n 's/^project(gallop VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)" ] || {
  echo "package version $version is not the project's" >&2; exit 1; }

echo "== lintian"
lintian --fail-on error --info "$deb"

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
scratch=$(mktemp -d)
root=$scratch/root
mounted=""
cleanup() {
  # Mounts first, on every way out, so the folder can go.
  for m in $mounted; do $SUDO umount -l "$m" 2>/dev/null || true; done
  $SUDO rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT INT TERM

if [ "$chroot_check" = 0 ]; then
  echo "== dpkg --root (no chroot)"
  mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
  touch "$root/var/lib/dpkg/status"
  # The dependencies are not in the scratch root: dpkg names each one it skips, in its log.
  $SUDO dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$scratch/dpkg.log" 2>&1
  "$root/usr/games/gallop" --version
  (cd / && "$root/usr/games/gallop" --headless --demo) | grep -E '^Level [0-9]+ '
  $SUDO dpkg --root="$root" --force-depends --force-script-chrootless --purge gallop >/dev/null
  left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o -name '*gallop*' -print)
  [ -z "$left" ] || { echo "left behind: $left" >&2; exit 1; }
  echo "installed, played headless and purged: nothing left"
  exit 0
fi

echo "== clean Debian 12 chroot (debootstrap bookworm minbase)"
mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
$SUDO debootstrap --variant=minbase bookworm "$root" "${mirror:-http://deb.debian.org/debian}" >"$scratch/debootstrap.log" 2>&1 || {
  tail -20 "$scratch/debootstrap.log" >&2; echo "debootstrap failed; try --no-chroot" >&2; exit 1; }
$SUDO mount -t proc proc "$root/proc" && mounted="$root/proc $mounted"
$SUDO cp "$deb" "$root/tmp/"
in_root() { $SUDO chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }
# What is there before, to tell what the package leaves behind.
in_root sh -c 'find / -xdev \( -path /proc -o -path /tmp -o -path /var/cache/apt -o -path /var/lib/apt \) -prune -o -print | sort' >"$scratch/before"
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >"$scratch/install.log" || {
  tail -30 "$scratch/install.log" >&2; exit 1; }
echo "installed; dependencies pulled: $(grep -c '^Setting up' "$scratch/install.log")"
in_root gallop --version
in_root sh -c 'cd / && gallop --headless --demo' | grep -E '^Level [0-9]+ '
# A player's save from a window run stays theirs: make one where the game keeps it.
in_root sh -c 'mkdir -p /root/.local/share/gallop && touch /root/.local/share/gallop/save.db'
in_root apt-get purge -y -qq --autoremove gallop >/dev/null
in_root sh -c 'find / -xdev \( -path /proc -o -path /tmp -o -path /var/cache/apt -o -path /var/lib/apt \) -prune -o -print | sort' >"$scratch/after"
# Left: anything new that is not the player's save folder, dpkg's and apt's own logs and
# books, or the font cache and alternatives the dependencies' scripts keep.
left=$(comm -13 "$scratch/before" "$scratch/after" | grep -vE '^/root/\.local(/share(/gallop(/save\.db)?)?)?$' |
  grep -vE '^/var/(log|lib/dpkg|cache/(debconf|fontconfig|ldconfig)|lib/(ucf|systemd))(/|$)' |
  grep -vE '^/etc/(ld\.so\.cache|alternatives|fonts|ucf)' || true)
if [ -n "$left" ]; then
  echo "left behind after purge:" >&2; echo "$left" >&2; exit 1
fi
[ -z "$(in_root sh -c 'ls /usr/games/gallop /usr/share/gallop 2>/dev/null')" ] || { echo "the game is still installed" >&2; exit 1; }
echo "installed with apt, played headless, purged: only the player's save folder is left"
