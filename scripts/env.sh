# Shared by scripts/test and scripts/demo: installs what is missing, builds, and runs
# Windows programs under Wine in the build's private prefix with an Xvfb display.
# Source it; it defines functions and sets KLV_ROOT and KLV_BUILD_DIR.

KLV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KLV_BUILD_DIR=${KLV_BUILD_DIR:-$KLV_ROOT/build}
export KLV_BUILD_DIR
# Parallel jobs of the build and of ctest; a shared machine can lower it.
KLV_JOBS=${KLV_JOBS:-$(nproc)}
export KLV_JOBS

# Debian packages the build, the tests and the demo need.
KLV_PACKAGES=(mingw-w64 mingw-w64-tools wine wine64 xvfb xauth cmake ninja-build googletest
  clang imagemagick x11-apps tshark snmp snmpd python3)

klv_log() { echo "[klv] $*" >&2; }

klv_install_packages() {
  local missing=() p
  for p in "${KLV_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  klv_log "installing: ${missing[*]}"
  local sudo=""
  # sudo drops the environment: the front end is passed through env.
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "wireshark-common wireshark-common/install-setuid boolean false" | $sudo debconf-set-selections 2>/dev/null || true
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Builds everything, or only the targets given (and what they need).
klv_build() {
  if [ ! -f "$KLV_BUILD_DIR/build.ninja" ]; then
    cmake -S "$KLV_ROOT" -B "$KLV_BUILD_DIR" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$KLV_ROOT/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  local rc=0
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build "$KLV_BUILD_DIR" "${targets[@]}" -- -k 0 -j "$KLV_JOBS" >"$KLV_BUILD_DIR/build.log" 2>&1 || rc=$?
  if [ $rc -ne 0 ]; then
    grep -vE '^\[[0-9]+/[0-9]+\] ' "$KLV_BUILD_DIR/build.log" | tail -n 300 >&2
    klv_log "build failed (full log: $KLV_BUILD_DIR/build.log)"
    return $rc
  fi
}

# Starts Xvfb displays (24-bit for the tests, 8-bit for the palette tests) and a
# persistent wine server; klv_stop_session ends what klv_start_session started.
klv_start_session() {
  export WINEPREFIX="$KLV_BUILD_DIR/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" WINEARCH=win64
  # Xvfb picks free display numbers itself, so parallel runs never collide.
  local fd24 fd8
  fd24=$(mktemp) fd8=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd24" >/dev/null 2>&1 &
  KLV_XVFB_PID=$!
  Xvfb -displayfd 3 -screen 0 1280x1024x8 -nolisten tcp 3>"$fd8" >/dev/null 2>&1 &
  KLV_XVFB8_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$fd24" ] && [ -s "$fd8" ] && break
    sleep 0.1
  done
  export DISPLAY=:$(head -n1 "$fd24") KLV_DISPLAY_8BIT=:$(head -n1 "$fd8")
  rm -f "$fd24" "$fd8"
  trap klv_stop_session EXIT
  # First use creates the prefix. Then a persistent server whose system processes
  # (services, rpcss, ...) are started here with their output closed: a test runner
  # would otherwise wait on output pipes that they inherit.
  wineserver -k >/dev/null 2>&1 || true
  "$KLV_ROOT/cmake/wine-run" cmd /c exit >/dev/null 2>&1 </dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  wineserver -p >/dev/null 2>&1 || true
  "$KLV_ROOT/cmake/wine-run" cmd /c exit >/dev/null 2>&1 </dev/null || true
  klv_configure_prefix
  # Palette (8-bit) test runs use a prefix and server of their own, whose desktop runs on the
  # 8-bit display too (one server with desktops on both displays fails on unmanaged windows).
  export KLV_WINEPREFIX_8BIT="$KLV_BUILD_DIR/wineprefix8"
  (
    export WINEPREFIX="$KLV_WINEPREFIX_8BIT" DISPLAY="$KLV_DISPLAY_8BIT"
    "$KLV_ROOT/cmake/wine-run" cmd /c exit >/dev/null 2>&1 </dev/null || true
    wineserver -p >/dev/null 2>&1 || true
    klv_configure_prefix
  )
}

# Without a window manager, Wine waits 2 s for every managed window it hides (dialogs):
# windows of the test prefixes are left unmanaged.
klv_configure_prefix() {
  "$KLV_ROOT/cmake/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null || true
}

klv_stop_session() {
  wineserver -k >/dev/null 2>&1 || true
  [ -z "${KLV_WINEPREFIX_8BIT:-}" ] || WINEPREFIX="$KLV_WINEPREFIX_8BIT" wineserver -k >/dev/null 2>&1 || true
  [ -z "${KLV_XVFB_PID:-}" ] || kill "$KLV_XVFB_PID" 2>/dev/null || true
  [ -z "${KLV_XVFB8_PID:-}" ] || kill "$KLV_XVFB8_PID" 2>/dev/null || true
  wait 2>/dev/null || true
}
