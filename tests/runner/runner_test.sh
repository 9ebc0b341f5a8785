#!/usr/bin/env bash
# The test runner judges a GoogleTest program by its own report, not by its exit status alone:
#  1. the probe program (RunnerProbeTest.cpp), run the ways ctest entries run test programs (on its
#     own, as a test host's suite, as a shard, in a shared world, with a filter), is judged failed
#     when a test fails, when its main thread overflows its stack while another thread lives, when
#     it kills itself or calls ExitProcess(0) or exit(0) before its last test, and when its choice
#     of tests is empty; it is judged passed otherwise;
#  2. every ctest entry of the build that runs a program under Wine runs it through cmake/run-gtest
#     (directly or as a command of cmake/run-each); a script test that is given a GoogleTest program
#     runs it through run-gtest on every line of the script that names it.
# Arguments: the cmake folder of the sources, the probe program, the build folder and ctest.
set -uo pipefail
cmake_dir=$1 probe=$2 build=$3 ctest=$4
run_gtest=$cmake_dir/run-gtest
run_each=$cmake_dir/run-each
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/case.log
failures=0

fail() {
  echo "FAILED: $*"
  sed 's/^/    /' "$log"
  failures=$((failures + 1))
}

# expect passed|failed WHAT COMMAND...: the command, run as a ctest entry runs it, is judged so.
expect() {
  local verdict=$1 what=$2 status=0 judged=passed
  shift 2
  "$@" >"$log" 2>&1 </dev/null || status=$?
  [ $status -eq 0 ] || judged=failed
  if [ $judged = "$verdict" ]; then
    echo "ok: $what: $judged"
  else
    fail "$what: judged $judged, expected $verdict"
  fi
}

# said TEXT: the last case's output holds TEXT.
said() {
  local out
  out=$(<"$log")
  [[ $out == *"$1"* ]] || fail "the output does not say: $1"
}

probe() { env "$@" "$run_gtest" "$probe"; }

# 1. The probe's ends. A program that ends itself with status 0 before its tests are done leaves
# no report.
expect passed "every test passes" probe
said "[  PASSED  ] 4 tests."
expect failed "a test fails" probe KLV_RUNNER_PROBE=fail
expect passed "a test skips itself" probe KLV_RUNNER_PROBE=skip
expect failed "the main thread overflows its stack while another thread lives" probe KLV_RUNNER_PROBE=overflow
said "no test report"
expect failed "the program kills itself (TerminateProcess, status 0)" probe KLV_RUNNER_PROBE=terminate
said "(exit status 0): no test report"
expect failed "ExitProcess(0) before the last test" probe KLV_RUNNER_PROBE=exitprocess
said "(exit status 0): no test report"
expect failed "exit(0) before the last test" probe KLV_RUNNER_PROBE=exit
said "(exit status 0): no test report"
expect failed "a filter that selects no test" "$run_gtest" "$probe" '--gtest_filter=NoSuchSuite.*'
said "(exit status 0): no test ran"
expect passed "a variant's filter" "$run_gtest" "$probe" '--gtest_filter=RunnerProbe.*'
said "[  PASSED  ] 3 tests."

# A test host's suites (KLV_TEST_SOURCES) and their shards: of the three tests in two shards, the
# middle one is the second shard's.
expect failed "a suite whose sources define no test" probe KLV_TEST_SOURCES=NoSuchTest.cpp
expect passed "a suite without the overflowing test" probe KLV_TEST_SOURCES=RunnerProbeOtherTest.cpp \
  KLV_RUNNER_PROBE=overflow
said "[  PASSED  ] 1 test."
expect failed "a suite with the overflowing test" probe KLV_TEST_SOURCES=RunnerProbeTest.cpp KLV_RUNNER_PROBE=overflow
expect passed "the shard without the overflowing test" probe KLV_TEST_SOURCES=RunnerProbeTest.cpp \
  GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=0 KLV_RUNNER_PROBE=overflow
said "[  PASSED  ] 2 tests."
expect failed "the shard with the overflowing test" probe KLV_TEST_SOURCES=RunnerProbeTest.cpp \
  GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 KLV_RUNNER_PROBE=overflow

# A shared world: the program after the one that died still runs, and the world fails.
expect failed "a shared world with a program that is killed" "$run_each" env KLV_RUNNER_PROBE=terminate \
  "$run_gtest" "$probe" :: env KLV_TEST_SOURCES=RunnerProbeOtherTest.cpp "$run_gtest" "$probe"
said "[  PASSED  ] 1 test."
said "run-each: failed: env KLV_RUNNER_PROBE=terminate run-gtest"
expect passed "a shared world whose programs pass" "$run_each" "$run_gtest" "$probe" :: \
  env KLV_TEST_SOURCES=RunnerProbeOtherTest.cpp "$run_gtest" "$probe"

# 2. The build's ctest entries.
if ! (cd "$build" && "$ctest" --show-only=json-v1) >"$log" 2>&1; then
  fail "ctest cannot list the entries"
elif ! python3 - "$log" "$cmake_dir/wine-run" "$work" >"$work/entries.log" 2>&1 <<'PYTHON'; then
import json
import os
import re
import subprocess
import sys

entries_json, wine_run, work = sys.argv[1:4]

# A command of a shared world or an entry: [env VAR=value ...] run-gtest PROGRAM ...
def judged(command):
    while command and os.path.basename(command[0]) == "env":
        command = command[1:]
        while command and "=" in command[0]:
            command = command[1:]
    return bool(command) and os.path.basename(command[0]) == "run-gtest"

# A GoogleTest program: one that lists tests when asked to (every program of the tests links
# GoogleTest, so its bytes do not tell). Its output goes to a file, not a pipe that Wine's services
# could hold open.
def gtest_program(path):
    if not path.lower().endswith(".exe") or not os.path.isfile(path):
        return False
    with open(os.path.join(work, "listing.log"), "w+") as listing:
        subprocess.run([wine_run, path, "--gtest_list_tests"], stdin=subprocess.DEVNULL, stdout=listing,
                       stderr=subprocess.DEVNULL, timeout=120)
        listing.seek(0)
        return re.search(r"^\S+\.\r?\n  \S", listing.read(), re.MULTILINE) is not None

# A script entry: bash SCRIPT ARGS... Each GoogleTest program among the arguments is named in the
# script by its position ($N, outside the script's functions: their lines are indented) or by a
# variable set from it there; every other line that names it must run it through run-gtest (a
# shell function that does so counts, as its line names run-gtest).
def script_judged(command):
    script, args = command[1], command[2:]
    lines = open(script).read().replace("\\\n", " ").splitlines()
    lines = [line for line in lines if not line.lstrip().startswith("#")]
    for position, arg in enumerate(args, start=1):
        if not gtest_program(arg):
            continue
        given = r"^\S.*\$\{?%d\}?(?!\d)" % position
        setting = r"(\w+)=\$\{?%d\}?(?!\d)" % position
        names = [given] + [r"\$\{?%s\}?(?!\w)" % m for line in lines if re.match(r"\S", line)
                           for m in re.findall(setting, line)]
        for line in lines:
            if re.match(r"\S", line) and re.search(setting, line):
                continue
            if any(re.search(n, line) for n in names) and not re.search(r"run[-_]gtest", line):
                return False
    return True

unjudged = []
tests = json.load(open(entries_json))["tests"]
for test in tests:
    command = test.get("command", [])
    if command and os.path.basename(command[0]) == "test-world":
        command = command[command.index("--") + 1:]
    runner = os.path.basename(command[0]) if command else ""
    if runner == "bash":
        if not script_judged(command):
            unjudged.append(test["name"])
        continue
    commands = [command]
    if runner == "run-each":
        commands, current = [], []
        for arg in command[1:] + ["::"]:
            if arg == "::":
                commands.append(current)
                current = []
            else:
                current.append(arg)
    if not all(judged(c) for c in commands):
        unjudged.append(test["name"])
print(f"{len(tests)} entries")
if unjudged:
    print("entries that run a program without run-gtest: " + " ".join(unjudged))
    sys.exit(1)
PYTHON
  cp "$work/entries.log" "$log"
  fail "an entry runs a program without judging its report"
else
  echo "ok: every ctest entry and script runs its test programs through run-gtest ($(<"$work/entries.log"))"
fi

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "runner: every case judged as it ran"
