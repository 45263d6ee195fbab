#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop expects of it: the
# installed game plays headless from outside the source tree without --data (and reads the
# data installed beside it, wherever the prefix is moved), --version agrees with the package's
# version, and the menu entry, icons, AppStream metadata and manual are there and valid. The
# validators run where they are installed (scripts/install-deps.sh installs them).
# Usage: check_install.sh BUILD_DIR SOURCE_DIR APP_ID VERSION
set -euo pipefail
build=$1 src=$2 id=$3 version=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }
# Everything below runs from outside the source tree, as an installed game would.
cd "$tmp"
p=$tmp/prefix

for f in bin/gallop share/gallop/levels.toml share/gallop/settings.toml \
         "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$id.svg" share/man/man6/gallop.6.gz \
         share/doc/gallop/copyright share/doc/gallop/changelog.gz; do
  [ -s "$p/$f" ] || fail "$f is not installed"
done
[ -x "$p/bin/gallop" ] || fail "bin/gallop is not executable"

# Each hicolor PNG is a square picture of the size its folder names.
for size in 32 48 64 128 256 512; do
  png=$p/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -s "$png" ] || fail "no ${size}px icon"
  [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}, not ${size}x${size}"
done
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$p/share/icons/hicolor/scalable/apps/$id.svg" || fail "the SVG icon is no SVG"
if command -v xmllint >/dev/null; then xmllint --noout "$p/share/icons/hicolor/scalable/apps/$id.svg"; fi

# The game plays from the installed data, and says its version.
[ "$("$p/bin/gallop" --version)" = "gallop $version" ] || fail "--version says '$("$p/bin/gallop" --version)', not 'gallop $version'"
"$p/bin/gallop" --headless --demo >demo.txt 2>demo.err || { cat demo.err; fail "the installed demo failed"; }
[ "$(grep -cE '^Level [123] ' demo.txt)" = 3 ] || { cat demo.txt; fail "the demo did not print the results of its three levels"; }
# Moved elsewhere, it still finds its own data: its levels file broken makes it refuse to start
# naming that file, so the data it read was the installed copy and not the source tree's.
mv "$p" "$tmp/moved"
p=$tmp/moved
"$p/bin/gallop" --headless --max-seconds 1 >/dev/null 2>&1 || fail "the moved game did not start"
echo 'levels = "broken' >"$p/share/gallop/levels.toml"
set +e
"$p/bin/gallop" --headless --max-seconds 1 >/dev/null 2>broken.err
rc=$?
set -e
[ "$rc" = 2 ] || fail "a broken installed levels.toml gave status $rc, not 2"
grep -q "$p/share/gallop/levels.toml" broken.err || { cat broken.err; fail "the error does not name the installed levels.toml"; }

# The menu entry starts the installed program under the icon's name.
desktop=$p/share/applications/$id.desktop
grep -qx "Exec=gallop" "$desktop" || fail "the desktop entry does not run gallop"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
grep -qx "Categories=Game;SportsGame;" "$desktop" || fail "the desktop entry's categories"
for key in Name Comment Keywords; do grep -q "^$key=." "$desktop" || fail "the desktop entry has no $key"; done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "desktop-file-validate"; fi

# The metadata names the same id, entry and version; its screenshots are the README's.
meta=$p/share/metainfo/$id.metainfo.xml
grep -q "<id>$id</id>" "$meta" || fail "the metainfo's id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta" || fail "the metainfo's launchable"
grep -q "<release version=\"$version\"" "$meta" || fail "the metainfo's release is not $version"
for shot in $(grep -o 'screenshots/[a-z_]*\.png' "$meta"); do
  [ -f "$src/docs/$shot" ] || fail "the metainfo shows $shot, which docs/ does not hold"
done
if command -v appstreamcli >/dev/null; then appstreamcli validate --no-net --explain "$meta" || fail "appstreamcli validate"; fi

# The manual: clean for groff and man, names the version, and documents every option --help lists.
zcat "$p/share/man/man6/gallop.6.gz" >gallop.6
grep -q "\"gallop $version\"" gallop.6 || fail "the manual is not of version $version"
if command -v groff >/dev/null; then
  groff -man -ww -z -K utf8 gallop.6 2>groff.err || true
  [ ! -s groff.err ] || { cat groff.err; fail "groff warns on the manual"; }
fi
if command -v man >/dev/null; then
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z gallop.6 2>man.err >/dev/null || true
  [ ! -s man.err ] || { cat man.err; fail "man warns on the manual"; }
fi
sed 's/\\-/-/g' gallop.6 >gallop.6.txt
missing=""
for opt in $("$p/bin/gallop" --help | grep -oE '^ +(-[a-z],)?--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+'); do
  grep -q -- "$opt" gallop.6.txt || missing="$missing $opt"
done
[ -z "$missing" ] || fail "the manual does not document:$missing"
# Every exit status --help lists has its entry under EXIT STATUS.
statuses=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' gallop.6 | sed -n 's/^\.B \([0-9]\)$/\1/p' | tr '\n' ' ')
for st in $("$p/bin/gallop" --help | sed -n 's/^ *\([0-9]\)  .*/\1/p'); do
  case " $statuses" in *" $st "*) ;; *) fail "the manual's EXIT STATUS does not list status $st" ;; esac
done
for section in "EXIT STATUS" FILES ENVIRONMENT "SCRIPT COMMANDS"; do
  grep -q "^\.SH $section" gallop.6 || fail "the manual has no $section section"
done
echo "installed game checked under $tmp"
