#!/usr/bin/env bash
# Shows each source check failing on a one-line violation: the product folders, the scripts and
# .clang-format are copied into a scratch git repository, each case changes one line there, runs
# the check it names and expects it to fail with the violation named; the copy is then reset. The
# untouched copy must pass every check first, so that a case fails for its own line.
set -uo pipefail
source_root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

folders=(support printercomm inkorder statuswindow api printer scripts)
(cd "$source_root" && tar -cf - .clang-format "${folders[@]}") | tar -xf - -C "$scratch"
cd "$scratch"
git init -q . && git add -A && git -c user.name=check -c user.email=check@localhost commit -qm copy

passed=0
failed=0
report() {
  if [ "$1" = ok ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $2"
  fi
}

# expect_pass CHECK: the check passes on the copy as it stands.
expect_pass() {
  if out=$("scripts/$1" 2>&1); then report ok "$1"; else report no "$1 fails on the untouched sources: $out"; fi
}

# expect_fail CHECK WHAT PATTERN: the check, run on the copy as the case left it, fails and its
# output matches PATTERN (the violating file or call); then the copy is reset.
expect_fail() {
  local check=$1 what=$2 pattern=$3 out
  if out=$("scripts/$check" 2>&1); then
    report no "$check passes $what"
  elif ! grep -qE -- "$pattern" <<<"$out"; then
    report no "$check fails on $what without naming /$pattern/: $out"
  else
    report ok
  fi
  git reset -q --hard && git clean -qfd
}

# append FILE LINE: adds LINE at the end of FILE, made if missing.
append() {
  mkdir -p "$(dirname "$1")"
  printf '%s\n' "$2" >>"$1"
  git add -A
}

for check in include-graph release-check format-check; do expect_pass "$check"; done

# Formatting: one line as clang-format would not leave it.
append support/base/CWStr.cpp 'static int   Misformatted( ) {return 0 ;}'
expect_fail format-check "a misformatted line" 'support/base/CWStr.cpp'

# Include graph: a lower layer including a higher one; a folder the table does not list; a header
# that two folders an include may reach both hold; an include by path into a higher layer that a
# file of the same name in its own folder would hide.
append support/base/CWStr.cpp '#include "CDetail.h"'
expect_fail include-graph "an upward include" 'CWStr'
append printercomm/extra/Probe.cpp '#include "CDetail.h"'
expect_fail include-graph "a folder missing from the table" 'printercomm/extra'
cp printercomm/binding/TqApiDefs.h support/module/TqApiDefs.h && git add -A
expect_fail include-graph "two headers for one include" 'TqApiDefs'
append printer/trayicon/CMainFrame.cpp '#include "../../inkorder/package/CMainFrame.h"'
expect_fail include-graph "an upward include by path" 'inkorder/package/CMainFrame'

# Releases: each call that only an owner (or the one file named for it) may make, made by hand in
# a product file; a new owner's free call, which no list names; library loads whose search may
# take in the current folder; a thread_local variable. A load whose flags limit the search passes.
probe=statuswindow/CDetailJobs.cpp
for call in CloseHandle FindClose FreeLibrary LocalFree GlobalFree CoTaskMemFree DeleteDC DeleteObject \
  UnhookWindowsHookEx ClosePrinter DestroyIcon DestroyMenu ImageList_Destroy CloseServiceHandle UnmapViewOfFile \
  ReleaseDC EndPaint RegCloseKey PostQuitMessage; do
  append "$probe" "static void ReleaseProbe(void* h) { $call(h); }"
  expect_fail release-check "$call by hand" "$probe"
done
append support/base/Owners.h 'using CProbeOwner = COwnedHandle<HANDLE, FreeTraits<HANDLE, &ProbeRelease>>;'
append "$probe" 'static void ReleaseProbe(HANDLE h) { ProbeRelease(h); }'
expect_fail release-check "a new owner's free call by hand" "$probe"
for load in 'LoadLibraryW(L"probe.dll")' 'LoadLibraryExW(L"probe.dll", nullptr, 0)' \
  'LoadLibraryExW(L"probe.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)'; do
  append "$probe" "static HMODULE LoadProbe() { return $load; }"
  expect_fail release-check "$load" "$probe"
done
append "$probe" 'static thread_local int t_iProbe = 0;'
expect_fail release-check "a thread_local variable" "$probe"
append "$probe" 'static HMODULE LoadProbe() { return LoadLibraryExW(L"p.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32); }'
expect_pass release-check
git reset -q --hard

echo "source-checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
