#!/usr/bin/env bash
# Cross-checks the SNMP framing against decoders and encoders that nobody here wrote:
#  1. tshark decodes the GetRequest of every printer command from a pcap file and must
#     find SNMPv1 GetRequests with the default community, request-id 1 and the command's
#     object identifier;
#  2. net-snmp's agent answers those requests; its GetResponses go through the reader,
#     which must find the agent's value (or its noSuchName error) in them.
# Arguments: the helper program (a Windows EXE) and the Wine wrapper that runs it.
set -euo pipefail
exe=$1
wine_run=$2
enterprise=9157
command_names=(st ex rs pj pe ii0 ii1 ii2 ii3 ii4 ii5)
command_bytes=("73 74 01 00 01" "65 78 06 00 00 00 00 00 19 00" "72 73 01 00 01" "70 6A 01 00 01"
  "70 65 01 00 01" "69 69 02 00 01 01" "69 69 02 00 01 02" "69 69 02 00 01 05" "69 69 02 00 01 03"
  "69 69 02 00 01 06" "69 69 02 00 01 04")

work=$(mktemp -d)
snmpd_pid=
cleanup() {
  if [ -n "$snmpd_pid" ]; then
    kill "$snmpd_pid" 2>/dev/null || true
    wait "$snmpd_pid" 2>/dev/null || true
  fi
  rm -rf "$work" || true
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# --- 1. tshark decodes the GetRequests ---------------------------------------------------
"$wine_run" "$exe" pcap "$(winpath "$work/requests.pcap")"
[ -s "$work/requests.pcap" ] || fail "no pcap written"

tshark -r "$work/requests.pcap" -o snmp.display_oid:TRUE -T fields -E separator='|' \
  -e snmp.version -e snmp.community -e snmp.get_request_element -e snmp.request_id \
  -e snmp.error_status -e snmp.error_index -e snmp.name -e snmp.value.null \
  >"$work/decoded.txt" 2>"$work/tshark.err" || { cat "$work/tshark.err" >&2; fail "tshark failed"; }
malformed=$(tshark -r "$work/requests.pcap" -Y '_ws.malformed || _ws.expert.severity >= "warning"' 2>/dev/null | wc -l)
[ "$malformed" -eq 0 ] || fail "tshark flags $malformed packets as malformed"

mapfile -t lines <"$work/decoded.txt"
[ ${#lines[@]} -eq ${#command_names[@]} ] || fail "tshark decoded ${#lines[@]} packets, expected ${#command_names[@]}"
for i in "${!command_names[@]}"; do
  oid="1.3.6.1.4.1.$enterprise.1.2.2.44.1.1.2.1"
  for b in ${command_bytes[$i]}; do oid+=".$((16#$b))"; done
  IFS='|' read -r version community element request status index name null <<<"${lines[$i]}"
  [ "$version" = 0 ] || fail "${command_names[$i]}: version '$version'"
  [ "$community" = morvek ] || fail "${command_names[$i]}: community '$community'"
  [ -n "$element" ] || fail "${command_names[$i]}: not a GetRequest"
  [ "$request" = 1 ] && [ "$status" = 0 ] && [ "$index" = 0 ] || fail "${command_names[$i]}: request-id/error fields '$request/$status/$index'"
  [ "$name" = "$oid" ] || fail "${command_names[$i]}: object identifier '$name', expected '$oid'"
  [ -n "$null" ] || fail "${command_names[$i]}: value is not NULL"
  echo "tshark: ${command_names[$i]} GetRequest community=$community request-id=$request oid=$name"
done

# --- 2. net-snmp's agent answers; the reader decodes its GetResponses --------------------
# The agent answers the "st" and "ii" object identifiers through a pass script with the
# string "X@BDC <last sub-identifier>" ("ii" with 200 zeros more, so that the agent uses
# long-form lengths); every other command's identifier is unknown to it.
base=".1.3.6.1.4.1.$enterprise.1.2.2.44.1.1.2.1"
cat >"$work/pass.sh" <<'PASS'
#!/bin/sh
[ "$1" = "-g" ] || exit 0
echo "$2"
echo string
case "$2" in *.105.105.*) pad=$(printf '%0200d' 0) ;; *) pad= ;; esac
echo "X@BDC ${2##*.}$pad"
PASS
chmod +x "$work/pass.sh"
# A free port: an agent that cannot bind its port ends at once, and another port is tried.
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 20000))
  cat >"$work/snmpd.conf" <<CONF
agentaddress udp:127.0.0.1:$port
rocommunity morvek 127.0.0.1
pass $base.115 $work/pass.sh
pass $base.105 $work/pass.sh
CONF
  MIBS= MIBDIRS="$work" SNMP_PERSISTENT_DIR="$work/persist" \
    snmpd -f -Lf "$work/snmpd.log" -C -c "$work/snmpd.conf" &
  snmpd_pid=$!
  sleep 0.5
  kill -0 "$snmpd_pid" 2>/dev/null && break
  wait "$snmpd_pid" 2>/dev/null || true
  snmpd_pid=
done
[ -n "$snmpd_pid" ] || { cat "$work/snmpd.log" >&2; fail "the SNMP agent did not start"; }

python3 - "$work" "$port" <<'PY'
import socket, struct, sys, time
work, port = sys.argv[1], int(sys.argv[2])
data = open(f"{work}/requests.pcap", "rb").read()
pos, n = 24, 0
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.settimeout(0.5)
deadline = time.time() + 20
while pos < len(data):
    _, _, incl, _ = struct.unpack_from("<IIII", data, pos)
    payload = data[pos + 16 + 28: pos + 16 + incl]  # after the IPv4 and UDP headers
    pos += 16 + incl
    while True:
        sock.sendto(payload, ("127.0.0.1", port))
        try:
            reply = sock.recv(65535)
            break
        except socket.timeout:
            if time.time() > deadline:
                sys.exit("the agent did not answer")
    open(f"{work}/response{n:02d}.bin", "wb").write(reply)
    n += 1
PY

files=()
for i in "${!command_names[@]}"; do files+=("$(winpath "$(printf '%s/response%02d.bin' "$work" "$i")")"); done
"$wine_run" "$exe" decode "${files[@]}" | tr -d '\r' >"$work/replies.txt"
mapfile -t replies <"$work/replies.txt"
[ ${#replies[@]} -eq ${#command_names[@]} ] || fail "decoded ${#replies[@]} responses"
for i in "${!command_names[@]}"; do
  bytes=(${command_bytes[$i]})
  case ${command_names[$i]} in
    st|ii*)
      text="@BDC $((16#${bytes[-1]}))"
      [ "${command_names[$i]}" = st ] || text+=$(printf '%0200d' 0)
      hex=$(printf '%s' "$text" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F)
      want="decode=0 version=0 community=morvek pdu=A2 request=1 error=0/0 reply=${#text}:$hex" ;;
    *)
      want="decode=0 version=0 community=morvek pdu=A2 request=1 error=2/1 reply=0:" ;;
  esac
  [ "${replies[$i]}" = "$want" ] || fail "${command_names[$i]}: reader gave '${replies[$i]}', expected '$want'"
  echo "net-snmp: ${command_names[$i]} ${replies[$i]}"
done
echo "SNMP cross-check passed"
