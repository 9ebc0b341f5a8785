# Shared by scripts/test and scripts/demo: installs what is missing, builds, and runs
# Windows programs under Wine in the build's private prefix with an Xvfb display.
# Source it; it defines functions and sets KLV_ROOT and KLV_BUILD_DIR.

KLV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KLV_BUILD_DIR=${KLV_BUILD_DIR:-$KLV_ROOT/build}
# shellcheck source=../cmake/wine-template
source "$KLV_ROOT/cmake/wine-template"
export KLV_BUILD_DIR
# Parallel jobs of the build; a shared machine can lower it.
KLV_JOBS=${KLV_JOBS:-$(nproc)}
# Suites ctest runs side by side: a quarter as many again as the build's jobs, since a suite keeps
# a core busy most of its time but waits on its status rounds, timers and the wine server. On 8
# cores 10 end the run as soon as 12 do, and their longest entry takes a quarter less time.
KLV_TEST_JOBS=${KLV_TEST_JOBS:-$(((KLV_JOBS * 5 + 3) / 4))}
export KLV_JOBS KLV_TEST_JOBS

# Debian packages the build, the tests and the demo need.
KLV_PACKAGES=(mingw-w64 mingw-w64-tools wine wine64 xvfb xauth cmake ninja-build googletest
  clang clang-format lld imagemagick x11-apps tshark snmp snmpd python3)

klv_log() { echo "[klv] $*" >&2; }

# One run at a time uses a build folder (its build, Wine prefixes, servers and displays): a
# second run waits for the first to end instead of building over it or stopping its wine
# server. The claim ends with the shell that took it (klv_end_run, on exit).
klv_claim_build_dir() {
  mkdir -p "$KLV_BUILD_DIR"
  local owner said=""
  while ! owner=$(klv_take_build_dir); do
    [ -n "$said" ] || klv_log "another run (pid $owner) uses $KLV_BUILD_DIR: waiting for it to end"
    said=1
    sleep 2
  done
  trap klv_end_run EXIT
}

# A process as "pid start-time", so that a pid the system has given to another process since
# is not taken for the run that wrote it.
klv_process_id() { echo "$1 $(awk '{print $22}' "/proc/$1/stat" 2>/dev/null)"; }

# Records this shell as the build folder's run unless another live run is recorded; prints
# that run's pid and fails then.
klv_take_build_dir() {
  local file="$KLV_BUILD_DIR/.klv-run"
  (
    flock 9
    local recorded pid
    recorded=$(cat "$file" 2>/dev/null || true)
    pid=${recorded%% *}
    if [ -n "$pid" ] && [ "$pid" != "$$" ] && [ "$recorded" = "$(klv_process_id "$pid")" ]; then
      echo "$pid"
      exit 1
    fi
    klv_process_id $$ >"$file"
  ) 9>"$file.lock"
}

klv_end_run() {
  klv_stop_session
  klv_stop_worlds
  local file="$KLV_BUILD_DIR/.klv-run"
  [ "$(cat "$file" 2>/dev/null)" != "$(klv_process_id $$)" ] || rm -f "$file"
}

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
  klv_claim_build_dir
  if [ ! -f "$KLV_BUILD_DIR/build.ninja" ]; then
    cmake -S "$KLV_ROOT" -B "$KLV_BUILD_DIR" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$KLV_ROOT/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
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

# Starts an Xvfb display and a persistent wine server in the build's own prefix for the demo, the
# bench and work by hand (test suites make worlds of their own); klv_stop_session ends them.
klv_start_session() {
  klv_claim_build_dir
  KLV_SESSION_STARTED=1
  export WINEPREFIX="$KLV_BUILD_DIR/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="$KLV_WINE_DLL_OVERRIDES" WINEARCH=win64
  klv_start_display
  # The prefix is this run's alone (klv_claim_build_dir): a server left by an earlier run is
  # stopped. First use creates the prefix. Then a persistent server whose system processes
  # (services, rpcss, ...) are started here with their output closed: a program run through a
  # pipe would otherwise wait on output pipes that they inherit.
  klv_start_wine "$WINEPREFIX" "$DISPLAY"
}

# Starts the Xvfb display; Xvfb picks a free display number itself, so parallel runs never
# collide. A display that does not come up ends the run with the server's own words.
klv_start_display() {
  local log="$KLV_BUILD_DIR/xvfb.log" fd
  fd=$(mktemp)
  : >"$log"
  klv_start_xvfb "$fd" "$log" 24
  KLV_XVFB_PID=$!
  klv_wait_for_display "$fd" "$KLV_XVFB_PID" || true
  DISPLAY=:$(head -n1 "$fd")
  rm -f "$fd"
  if [ "$DISPLAY" = ":" ]; then
    tail -n 20 "$log" >&2
    klv_log "Xvfb did not start, so there is no display (its output: $log)"
    return 1
  fi
  export DISPLAY
}

# klv_start_wine PREFIX DISPLAY: a persistent wine server for the prefix, creating the prefix
# on first use.
klv_start_wine() {
  (
    export WINEPREFIX="$1" DISPLAY="$2"
    wineserver -k >/dev/null 2>&1 || true
    if ! "$KLV_ROOT/cmake/wine-run" cmd /c exit >/dev/null 2>&1 </dev/null; then
      klv_log "Wine does not start in $WINEPREFIX"
      exit 1
    fi
    wineserver -k >/dev/null 2>&1 || true
    wineserver -p >/dev/null 2>&1 || true
    "$KLV_ROOT/cmake/wine-run" cmd /c exit >/dev/null 2>&1 </dev/null || true
    klv_configure_prefix
    # The desktop, started here with its output closed and held until the server stops.
    klv_hold_desktop "$KLV_BUILD_DIR" || true
  )
}

# Without a window manager, Wine waits 2 s for every managed window it hides (dialogs):
# windows of the prefix are left unmanaged.
klv_configure_prefix() {
  "$KLV_ROOT/cmake/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null || true
}

# Test suites run each in a world of its own (cmake/test-world), copied from a template prefix
# made once per build folder. Worlds left by an earlier run are removed first.
klv_prepare_worlds() {
  klv_claim_build_dir
  KLV_WORLDS_STARTED=1
  klv_stop_worlds
  rm -rf "$KLV_BUILD_DIR/worlds"
  klv_ensure_template "$KLV_BUILD_DIR"
  klv_start_display_pool
}

# The displays that 24-bit worlds take in turn (cmake/test-world), one per test job, started side by
# side; klv_stop_worlds stops them. A display is kept from resetting when its last client leaves.
klv_start_display_pool() {
  local pool="$KLV_BUILD_DIR/worlds/.displays" i
  mkdir -p "$pool"
  for i in $(seq 1 "$KLV_TEST_JOBS"); do
    klv_start_xvfb "$pool/$i.starting" "$pool/$i.log" 24 -noreset
    echo $! >"$pool/$i.pid"
  done
  for i in $(seq 1 "$KLV_TEST_JOBS"); do
    klv_wait_for_display "$pool/$i.starting" "$(cat "$pool/$i.pid")" && mv "$pool/$i.starting" "$pool/$i.number"
  done
}


# ctest starts the suites that took longest in its last run first; a build folder without a last
# run takes the times of tests/suite-costs.txt (a ctest cost file), so that the longest suites do
# not start last. Refresh it from build/Testing/Temporary/CTestCostData.txt after a full run.
klv_seed_test_costs() {
  local costs="$KLV_BUILD_DIR/Testing/Temporary/CTestCostData.txt"
  [ -f "$costs" ] && return 0
  mkdir -p "$(dirname "$costs")"
  cp "$KLV_ROOT/tests/suite-costs.txt" "$costs"
}

# Stops what a world whose suite was killed (a timeout) left running: its wine server and display.
klv_stop_worlds() {
  [ -n "${KLV_WORLDS_STARTED:-}" ] || return 0
  local world pid
  for world in "$KLV_BUILD_DIR"/worlds/*/; do
    [ -d "$world/prefix" ] || continue
    WINEPREFIX="${world%/}/prefix" wineserver -k >/dev/null 2>&1 || true
    [ ! -f "$world/xvfb.pid" ] || kill "$(cat "$world/xvfb.pid")" 2>/dev/null || true
  done
  for pid in "$KLV_BUILD_DIR"/worlds/.displays/*.pid; do
    [ ! -f "$pid" ] || kill "$(cat "$pid")" 2>/dev/null || true
  done
  rm -rf "$KLV_BUILD_DIR/worlds/.displays"
}

# Ends what klv_start_session started: the servers of this build folder's own prefixes (named
# here, never taken from the environment) and its displays.
klv_stop_session() {
  [ -n "${KLV_SESSION_STARTED:-}" ] || return 0
  WINEPREFIX="$KLV_BUILD_DIR/wineprefix" wineserver -k >/dev/null 2>&1 || true
  [ -z "${KLV_XVFB_PID:-}" ] || kill "$KLV_XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  KLV_SESSION_STARTED=
}
