# Helpers of the client's end-to-end tests that run the real kvex-station (sourced after lib.sh).
# shellcheck shell=bash

station=${KV_STATION:-}
if [ -z "$station" ] || [ ! -x "$station" ]; then
  fail "no native kvex-station at '$station' (build the native tree first, or set KV_NATIVE_STATION)"
  finish
fi

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
utf8() { iconv -f GBK -t UTF-8; }

# A program folder with the client and its updater; sets app.
make_app() {
  app=$KV_OUT/app
  mkdir -p "$app/ini"
  cp "$KV_KVEX" "$app/kvex.exe"
  cp "$KV_UPD" "$app/upd.exe"
}

# Starts the station for one account (display name 测试用户) with free data, push and control
# ports and the options given; sets station_pid and control_port. The caller stops it on exit.
start_station() {  # account password [options...]
  local account=$1 password=$2
  shift 2
  printf '%s\n' "$password" |
    "$station" --add-account "$account" 测试用户 --accounts "$KV_OUT/accounts.txt" >/dev/null
  "$station" --accounts "$KV_OUT/accounts.txt" --data-port 0 --push-port 0 --control-port 0 "$@" \
    </dev/null >"$KV_OUT/station.log" 2>&1 &
  station_pid=$!
  station_ready() { grep -q "ports" "$KV_OUT/station.log"; }
  wait_until 100 station_ready || { fail "the station did not start"; cat "$KV_OUT/station.log" >&2; finish; }
  control_port=$(sed -n 's/^.*ports .*control=\([0-9]*\).*$/\1/p' "$KV_OUT/station.log" | head -1)
}

station_command() {  # the station's console command; waits for its answer
  local reply
  exec 8<>"/dev/tcp/127.0.0.1/$control_port"
  printf '%s\n' "$1" >&8
  read -r -t 10 reply <&8 || true
  exec 8>&-
  echo "station: $1 -> $reply"
}
