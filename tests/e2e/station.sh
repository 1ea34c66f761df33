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

# The client logs in on port 7381 of this machine, whatever the test: a test that finds it taken
# stops at once rather than talk to another program.
require_login_port() {
  if (exec 3<>/dev/tcp/127.0.0.1/7381) 2>/dev/null; then
    fail "the login port 7381 is taken by another program"
    finish
  fi
}

# The forms a returning user leaves: the login dialog remembers the account and its password and
# logs in at once, the station page is skipped for the station named station_name (set here).
write_auto_login() {  # account password
  station_name=岚翎模拟主站一
  {
    printf '[CtrlData]\r\n'
    printf 'ComboBox1131 = %s\r\n' "$1"
    printf 'Button1274 = 1\r\nButton1254 = 1\r\n'
    # An older client kept the password in plain Base64; it is read and rewritten protected.
    printf 'Edit1255 = %s\r\n' "$(printf '%s' "$2" | base64)"
  } >"$app/ini/146.frm"
  { printf '[CtrlData]\r\n'; printf 'Edit1356 = %s\r\n' "$(gbk "$station_name")"; } >"$app/ini/209.frm"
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
