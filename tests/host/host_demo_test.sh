#!/usr/bin/env bash
# Runs the demo scenario through klvhost and checks each step's decoded line.
set -uo pipefail
wine_run=$1 testbed=$2
printer="KLV Host Demo Test"
"$wine_run" "$testbed/klvprinters.exe" install >/dev/null </dev/null || { echo "cannot install the driver"; exit 1; }
"$wine_run" "$testbed/klvprinters.exe" add "$printer" >/dev/null </dev/null || { echo "cannot add the printer"; exit 1; }
out=$("$wine_run" "$testbed/klvhost.exe" demo "$printer" </dev/null | tr -d '\r')
rc=$?
"$wine_run" "$testbed/klvprinters.exe" remove "$printer" >/dev/null </dev/null
echo "$out"
fail=0
expect() {
  if ! grep -Eq "$1" <<<"$out"; then echo "missing: $1"; fail=1; fi
}
expect 'model KSI-100 \(confirmed\), channel 0x10000005 \(local\), polling period 5 s'
expect 'ready +status +1 simple +1 +Ready +ink 80% 70% 60% 40% +popup no +sound no'
expect 'printing +status +11 simple 999 +Printing'
expect 'ink running low +status +20 simple +9 +Ink low +ink 78% 68% 10% 38% +popup yes'
expect 'paper out +status +5 simple +3 +Paper out'
expect 'paper jam +status +6 simple +5 +Paper jam'
expect 'switched off +status +0 simple +11 +no reply'
expect 'back on +status +1 simple +1 +Ready'
expect '^session closed$'
[ $rc -eq 0 ] && [ $fail -eq 0 ]
