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

# Starts kvex.exe in $app as the user write_auto_login set up and waits for its main window (sets
# kvex_pid, main_caption and main). With "quotes" it waits for the quote list too (quotes, and list
# its list control) and then for rows of quotes in it. The update history a first start shows is
# closed; history_ms is how long to look for it.
start_client() {  # [quotes] [history_ms]
  local history
  main_caption="岚翎权证 - $station_name - 岚翎帐户:测试用户"
  (cd "$app" && exec "${WINE_RUN[@]}" kvex.exe) &
  kvex_pid=$!
  main=$(drv find "$main_caption" '#32770' 120000) || true
  [ -n "$main" ] || { fail "the main window did not come up"; screenshot no-main-window; finish; }
  if [ "${1:-}" = quotes ]; then
    quotes=$(drv find "行情列表 - ESC键切换显示/隐藏" '#32770' 30000) || true
    [ -n "$quotes" ] || { fail "the quote list window did not come up"; finish; }
  fi
  if history=$(drv find "岚翎权证 - 升级历史" '#32770' "${2:-10000}"); then
    drv click "$history" 2 >/dev/null || true
  fi
  if [ "${1:-}" = quotes ]; then
    local ll lt lr
    list=$(drv children "$quotes" | awk -F'\t' '$2 == "SysListView32" { print $3; exit }')
    read -r ll lt lr _ <<<"$(drv rect "$list")"
    rows_shown() { colours_in "$ll" $((lt + 20)) $((lr - ll)) 120 | has_colour red; }
    wait_until 100 rows_shown || fail "no quote rows after the login"
  fi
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
