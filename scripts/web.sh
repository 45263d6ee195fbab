#!/usr/bin/env bash
# Builds the browser version of the game into build/web/ (index.html, gallop.js, gallop.wasm,
# gallop.data) and the headless game for node into build/web-node/.
#
#   scripts/web.sh            install what is missing, build
#   scripts/web.sh serve [P]  serve build/web on http://127.0.0.1:P/ (default 8080)
#   scripts/web.sh node       only the node build (the determinism check needs no page)
#   scripts/web.sh bench      the node build and the simulation benchmark for node and for a
#                             page (build/web-node/, build/web-sim/: bench/web_sim.sh)
#
# Debian 12's emscripten is too old for this code, so the compiler comes from a Debian 13
# chroot. SDL2, SDL2_mixer, Bullet and SQLite are built with it from Debian 12's own source
# packages, so the page links the same library versions as the desktop build; header-only
# libraries and the font come from Debian 12's packages. All of it lives in a cache outside
# the tree (GALLOP_WEB_CACHE, default ${XDG_CACHE_HOME:-$HOME/.cache}/gallop-web), kept
# between runs and rebuilt piece by piece when a version in its stamp changes.
set -euo pipefail
cd "$(dirname "$0")/.."
REPO="$(pwd)"

if [ "${1:-}" = serve ]; then
  port="${2:-8080}"
  [ -f build/web/index.html ] || { echo "build/web is empty: run scripts/web.sh first" >&2; exit 1; }
  exec python3 - "$port" "$REPO/build/web" <<'EOF'
import functools, http.server, sys
port, root = int(sys.argv[1]), sys.argv[2]
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.mjs': 'text/javascript',
                      '.data': 'application/octet-stream', '.json': 'application/json',
                      '.webmanifest': 'application/manifest+json', '.html': 'text/html',
                      '.png': 'image/png', '.svg': 'image/svg+xml', '.css': 'text/css'}
    def end_headers(self):
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()
server = http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(Handler, directory=root))
print(f'serving {root} on http://127.0.0.1:{port}/', flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
EOF
fi

WHAT="${1:-all}"
case "$WHAT" in all|node|bench) ;; *) echo "usage: scripts/web.sh [serve [PORT] | node | bench]" >&2; exit 2;; esac

CACHE="${GALLOP_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/gallop-web}"
mkdir -p "$CACHE"
CACHE="$(cd "$CACHE" && pwd)"
ROOT="$CACHE/chroot"        # Debian 13 with emscripten, cmake, make
WORK="$CACHE/work"          # seen as /cache inside the chroot: sources, built libraries
APT="$CACHE/apt"            # private apt state for Debian 12's sources and packages
JOBS="${GALLOP_WEB_JOBS:-$(nproc)}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# One build at a time per cache: the chroot and its mounts are shared.
exec 9>"$CACHE/lock"
flock 9

now_ms() { echo $(($(date +%s%N) / 1000000)); }
T0=$(now_ms)
secs() { local d=$(($(now_ms) - $1)); printf '%d.%d' $((d / 1000)) $((d % 1000 / 100)); }
step() {  # step "what" command...: runs it, then prints one line with its time
  local what="$1" t
  shift
  t=$(now_ms)
  "$@"
  printf '[web] %-52s %6s s\n' "$what" "$(secs "$t")"
}
stamp_ok() { [ -f "$1" ] && [ "$(cat "$1")" = "$2" ]; }

# --- mounts, undone on every way out -------------------------------------------------------
MOUNTS=()
cleanup() {
  local i
  for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do
    $SUDO umount "${MOUNTS[i]}" 2>/dev/null || $SUDO umount -l "${MOUNTS[i]}" 2>/dev/null || true
  done
  MOUNTS=()
}
trap cleanup EXIT
trap 'echo "[web] interrupted" >&2; exit 130' INT
trap 'echo "[web] terminated" >&2; exit 143' TERM
bind() {  # bind SRC DST-inside-chroot
  mkdir -p "$ROOT$2"
  if ! mountpoint -q "$ROOT$2"; then
    $SUDO mount --bind "$1" "$ROOT$2"
    MOUNTS+=("$ROOT$2")
  fi
}
in_root() {  # runs a shell command inside the chroot
  # The game's objects are kept by ccache in the cache: every checkout is /repo in there,
  # so they serve every worktree and every later run.
  $SUDO chroot "$ROOT" /usr/bin/env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
    EM_FROZEN_CACHE=1 CCACHE_DIR=/cache/ccache CCACHE_BASEDIR=/repo CCACHE_MAXSIZE=2G bash -eo pipefail -c "$1"
}

# --- host tools ------------------------------------------------------------------------------
host_tools() {
  local need=() p
  for p in debootstrap dpkg-dev tcl gcc make libc6-dev python3 ca-certificates; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
  done
  if [ ${#need[@]} -gt 0 ]; then
    echo "[web] installing ${need[*]}"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  fi
}
host_tools

# The machine's own Debian mirror (the first deb.debian.org-like URI of its sources).
MIRROR="$(grep -hE '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' | grep -v security | head -1)"
[ -n "$MIRROR" ] || MIRROR="$(grep -hE '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' | head -1)"
[ -n "$MIRROR" ] || MIRROR=http://deb.debian.org/debian

# --- the toolchain chroot --------------------------------------------------------------------
CHROOT_STAMP="trixie minbase emscripten cmake make ccache 2"
make_chroot() {
  local tmp="$CACHE/chroot.new"
  if findmnt -rn -o TARGET | grep -q "^$ROOT/"; then
    echo "[web] $ROOT has mounts left by another run; unmount them first" >&2; exit 1
  fi
  $SUDO rm -rf "$tmp" "$ROOT"
  $SUDO debootstrap --variant=minbase trixie "$tmp" "$MIRROR" >"$CACHE/debootstrap.log" 2>&1 ||
    { tail -20 "$CACHE/debootstrap.log" >&2; exit 1; }
  $SUDO mv "$tmp" "$ROOT"
  bind /proc /proc
  bind /dev /dev
  bind /dev/pts /dev/pts
  in_root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends emscripten cmake make ccache >/dev/null && apt-get clean" ||
    { echo "[web] the compiler could not be installed in the chroot" >&2; exit 1; }
  cleanup
  echo "$CHROOT_STAMP" | $SUDO tee "$ROOT/.gallop-stamp" >/dev/null
}
# (Steps run as plain commands, not after || or &&, so that set -e stops at their first failure.)
if ! stamp_ok "$ROOT/.gallop-stamp" "$CHROOT_STAMP"; then
  step "toolchain chroot (Debian 13 emscripten)" make_chroot
fi

mkdir -p "$WORK" "$REPO/build"
bind /proc /proc
bind /dev /dev
bind /dev/pts /dev/pts
bind "$WORK" /cache
bind "$REPO" /repo
EMVER="$(in_root 'dpkg-query -W -f="\${Version}" emscripten')"

# --- Debian 12's source and binary packages through a private apt configuration --------------
apt_private() {  # apt_private get|cache ARGS...
  local tool="apt-$1"
  shift
  "$tool" -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APT/sources.d" \
    -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" -o Dir::Etc::Preferences=/dev/null \
    -o Dir::Etc::PreferencesParts="$APT/prefs.d" -o Debug::NoLocking=1 -o APT::Sandbox::User=root -qq "$@"
}
apt_setup() {
  mkdir -p "$APT/sources.d" "$APT/lists/partial" "$APT/cache/archives/partial" "$APT/prefs.d"
  local f
  : >"$APT/sources.d/debian.sources"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb deb-src/' "$f" >>"$APT/sources.d/debian.sources"
    echo >>"$APT/sources.d/debian.sources"
  done
  if [ -f /etc/apt/sources.list ] && grep -qE '^deb ' /etc/apt/sources.list; then
    grep -E '^deb ' /etc/apt/sources.list | sed -E 's/^deb /deb-src /' >"$APT/sources.d/extra.list"
    grep -E '^deb ' /etc/apt/sources.list >>"$APT/sources.d/extra.list"
  fi
  apt_private get update
  date +%F >"$APT/updated"
}
if ! stamp_ok "$APT/updated" "$(date +%F)"; then
  step "package lists (private apt, Debian 12)" apt_setup
fi

# The newest version the private lists know of (Debian 12 and its updates).
srcver() { apt_private cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -1; }
binver() { apt_private cache policy "$1" 2>/dev/null | awk '/Candidate:/{print $2; exit}'; }

# fetch_source PKG: unpacks Debian 12's source of PKG (patches applied) into $WORK/src/PKG
fetch_source() {
  local pkg="$1" ver="$2" dir="$WORK/src/$1"
  stamp_ok "$dir/.gallop-stamp" "$ver" && return 0
  rm -rf "$dir" "$WORK/src/$pkg.dl"
  mkdir -p "$WORK/src/$pkg.dl"
  (cd "$WORK/src/$pkg.dl" && apt_private get source --download-only "$pkg=$ver" >/dev/null &&
    dpkg-source --no-check -x ./*.dsc "$dir" >/dev/null)
  rm -rf "$WORK/src/$pkg.dl"
  echo "$ver" >"$dir/.gallop-stamp"
}

# fetch_headers PKG: unpacks a Debian 12 binary package into $WORK/pkg/PKG
fetch_headers() {
  local pkg="$1" ver dir="$WORK/pkg/$1"
  # Unpacked since the lists were last read: nothing can have changed.
  [ -f "$dir/.gallop-stamp" ] && [ "$dir/.gallop-stamp" -nt "$APT/updated" ] && return 0
  ver="$(binver "$pkg")"
  [ -n "$ver" ] || { echo "[web] no Debian 12 package $pkg" >&2; return 1; }
  if stamp_ok "$dir/.gallop-stamp" "$ver"; then
    touch "$dir/.gallop-stamp"
    return 0
  fi
  rm -rf "$dir" "$WORK/pkg/$pkg.dl"
  mkdir -p "$WORK/pkg/$pkg.dl"
  (cd "$WORK/pkg/$pkg.dl" && apt_private get download "$pkg=$ver" >/dev/null && dpkg-deb -x ./*.deb "$dir")
  rm -rf "$WORK/pkg/$pkg.dl"
  echo "$ver" >"$dir/.gallop-stamp"
}
HEADER_PKGS=(libspdlog-dev libfmt-dev libtomlplusplus-dev libcli11-dev libglm-dev nlohmann-json3-dev
  libstb-dev fonts-dejavu-core)
headers() { local p; for p in "${HEADER_PKGS[@]}"; do fetch_headers "$p"; done; }
step "header-only libraries and the font" headers

# --- the libraries, built with emscripten ---------------------------------------------------
# Each goes into its own prefix under $WORK/lib, stamped with its source version, the
# compiler's version and the flags below.
LIBFLAGS="-O2 -fwasm-exceptions"
EMCMAKE_ARGS="-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS='$LIBFLAGS' -DCMAKE_CXX_FLAGS='$LIBFLAGS' \
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH"
lib_stamp() { echo "$1 $2 emscripten $EMVER $LIBFLAGS 1"; }

build_sdl2() {
  in_root "rm -rf /cache/build/sdl2 /cache/lib/sdl2 && emcmake cmake -S /cache/src/libsdl2 -B /cache/build/sdl2 $EMCMAKE_ARGS \
    -DCMAKE_INSTALL_PREFIX=/cache/lib/sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    >/cache/build-sdl2.log 2>&1 && cmake --build /cache/build/sdl2 -j $JOBS >>/cache/build-sdl2.log 2>&1 && \
    cmake --install /cache/build/sdl2 >>/cache/build-sdl2.log 2>&1 && rm -rf /cache/build/sdl2" ||
    { tail -30 "$WORK/build-sdl2.log" >&2; return 1; }
}
build_mixer() {
  in_root "rm -rf /cache/build/mixer /cache/lib/mixer && emcmake cmake -S /cache/src/libsdl2-mixer -B /cache/build/mixer $EMCMAKE_ARGS \
    -DCMAKE_INSTALL_PREFIX=/cache/lib/mixer -DCMAKE_PREFIX_PATH=/cache/lib/sdl2 -DSDL2_DIR=/cache/lib/sdl2/lib/cmake/SDL2 \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_INSTALL=ON \
    >/cache/build-mixer.log 2>&1 && cmake --build /cache/build/mixer -j $JOBS >>/cache/build-mixer.log 2>&1 && \
    cmake --install /cache/build/mixer >>/cache/build-mixer.log 2>&1 && rm -rf /cache/build/mixer" ||
    { tail -30 "$WORK/build-mixer.log" >&2; return 1; }
}
build_bullet() {
  in_root "rm -rf /cache/build/bullet /cache/lib/bullet && emcmake cmake -S /cache/src/bullet -B /cache/build/bullet $EMCMAKE_ARGS \
    -DCMAKE_INSTALL_PREFIX=/cache/lib/bullet -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF \
    -DBUILD_CLSOCKET=OFF -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DUSE_GLUT=OFF \
    >/cache/build-bullet.log 2>&1 && \
    cmake --build /cache/build/bullet -j $JOBS --target LinearMath BulletCollision BulletDynamics >>/cache/build-bullet.log 2>&1 && \
    mkdir -p /cache/lib/bullet/lib && \
    cp /cache/build/bullet/src/LinearMath/libLinearMath.a /cache/build/bullet/src/BulletCollision/libBulletCollision.a \
       /cache/build/bullet/src/BulletDynamics/libBulletDynamics.a /cache/lib/bullet/lib/ && rm -rf /cache/build/bullet" ||
    { tail -30 "$WORK/build-bullet.log" >&2; return 1; }
  mkdir -p "$WORK/lib/bullet/include/bullet"
  (cd "$WORK/src/bullet/src" && find . -name '*.h' -exec cp --parents {} "$WORK/lib/bullet/include/bullet/" \;)
  [ -f "$WORK/lib/bullet/include/bullet/btBulletDynamicsCommon.h" ]
}
build_sqlite() {
  # The amalgamation is generated by the source tree's own build (tclsh) on the host.
  local b="$WORK/build/sqlite"
  rm -rf "$b" "$WORK/lib/sqlite"
  mkdir -p "$b" "$WORK/lib/sqlite/include" "$WORK/lib/sqlite/lib"
  (cd "$b" && "$WORK/src/sqlite3/configure" >"$WORK/build-sqlite.log" 2>&1 && make sqlite3.c >>"$WORK/build-sqlite.log" 2>&1) ||
    { tail -30 "$WORK/build-sqlite.log" >&2; return 1; }
  cp "$b/sqlite3.c" "$b/sqlite3.h" "$WORK/lib/sqlite/include/"
  in_root "cd /cache/lib/sqlite && emcc $LIBFLAGS -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_FOREIGN_KEYS=0 \
    -c include/sqlite3.c -o sqlite3.o && emar rcs lib/libsqlite3.a sqlite3.o && rm sqlite3.o include/sqlite3.c"
  rm -rf "$b"
}
build_lib() {  # build_lib NAME SOURCE-PACKAGE
  local name="$1" pkg="$2" ver s
  ver="$(srcver "$pkg")"
  [ -n "$ver" ] || { echo "[web] no Debian 12 source for $pkg" >&2; exit 1; }
  s="$(lib_stamp "$pkg" "$ver")"
  stamp_ok "$WORK/lib/$name/.gallop-stamp" "$s" && return 0
  step "source of $pkg $ver" fetch_source "$pkg" "$ver"
  step "$pkg $ver for WebAssembly" "build_$name"
  echo "$s" >"$WORK/lib/$name/.gallop-stamp"
}
build_lib sdl2 libsdl2
build_lib mixer libsdl2-mixer
build_lib bullet bullet
build_lib sqlite sqlite3

# --- the game ---------------------------------------------------------------------------------
GAME_ARGS="-DCMAKE_BUILD_TYPE=Release -DGALLOP_TESTS=OFF -DGALLOP_BENCH=OFF -DGALLOP_WEB_DEPS=/cache \
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH"
B=build/web-cmake  # one build of the game's libraries, linked twice
game() {  # game TARGET...
  in_root "export EM_COMPILER_WRAPPER=/usr/bin/ccache; emcmake cmake -S /repo -B /repo/$B $GAME_ARGS >/repo/$B.log 2>&1 && \
    cmake --build /repo/$B -j $JOBS --target $* >>/repo/$B.log 2>&1" ||
    { grep -E 'error|Error' -A3 "$REPO/$B.log" | head -60 >&2; return 1; }
}
node_out() {
  rm -rf "$REPO/build/web-node"
  mkdir -p "$REPO/build/web-node"
  cp "$REPO/$B/src/"gallop.{js,wasm} "$REPO/build/web-node/"
}
page_out() {
  rm -rf "$REPO/build/web"
  mkdir -p "$REPO/build/web"
  cp "$REPO/$B/page/"gallop.{js,wasm,data} "$REPO/build/web/"
  # The page around the game (web/: shell, icons, manifest, offline copy) when there is one,
  # else the plain shell.
  if [ -f "$REPO/web/stage.py" ]; then
    python3 "$REPO/web/stage.py" "$REPO/build/web"
  else
    cp "$REPO/src/app/web/shell.html" "$REPO/build/web/index.html"
  fi
}
if [ "$WHAT" = node ]; then
  step "game for node" game gallop
  node_out
elif [ "$WHAT" = bench ]; then
  step "game and simulation benchmark for node and a page" game gallop gallop-sim-frames gallop-sim-frames-page
  node_out
  cp "$REPO/$B/src/"sim_frames.{js,wasm} "$REPO/build/web-node/"
  rm -rf "$REPO/build/web-sim" && mkdir -p "$REPO/build/web-sim"
  cp "$REPO/$B/sim-page/"sim_frames.{js,wasm,data} "$REPO/build/web-sim/"
else
  step "game for node and the browser" game gallop gallop-page
  node_out
  page_out
fi
printf '[web] %-52s %6s s\n' "done" "$(secs "$T0")"
