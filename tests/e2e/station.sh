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

# The client finds its login server through ini\protocol.cfg: the station's login port, a free one,
# so that test runs of several build trees never meet.
write_login_port() {  # port
  printf '[protocol]\r\nloginport = %s\r\n' "$1" >"$app/ini/protocol.cfg"
}

# A loopback port nobody listens on (a connection is refused), for a client that must find no server.
unused_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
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

# Starts kvex.exe in $app, not waiting for anything (sets kvex_pid).
start_kvex() {
  (cd "$app" && exec "${WINE_RUN[@]}" kvex.exe) &
  kvex_pid=$!
}
kvex_gone() { ! kill -0 "$kvex_pid" 2>/dev/null; }

# Starts kvex.exe in $app as the user write_auto_login set up and waits for its main window (sets
# kvex_pid, main_caption and main). With "quotes" it waits for the quote list too (quotes, and list
# its list control) and then for rows of quotes in it. The update history a first start shows is
# closed; history_ms is how long to look for it.
start_client() {  # [quotes] [history_ms]
  local history
  main_caption="岚翎权证 - $station_name - 岚翎帐户:测试用户"
  start_kvex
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

# Starts the station for one account (display name 测试用户) on free ports (login, data, push and
# control) with the options given, and writes its login port into the client's protocol.cfg in
# $app; sets station_pid, login_port and control_port. The caller stops it on exit.
start_station() {  # account password [options...]
  local account=$1 password=$2
  shift 2
  printf '%s\n' "$password" |
    "$station" --add-account "$account" 测试用户 --accounts "$KV_OUT/accounts.txt" >/dev/null
  "$station" --accounts "$KV_OUT/accounts.txt" --login-port 0 --data-port 0 --push-port 0 --control-port 0 \
    "$@" </dev/null >"$KV_OUT/station.log" 2>&1 &
  station_pid=$!
  station_ready() { grep -q "ports login=" "$KV_OUT/station.log"; }
  wait_until 100 station_ready || { fail "the station did not start"; cat "$KV_OUT/station.log" >&2; finish; }
  login_port=$(sed -n 's/^.*ports login=\([0-9]*\).*$/\1/p' "$KV_OUT/station.log" | head -1)
  control_port=$(sed -n 's/^.*ports .*control=\([0-9]*\).*$/\1/p' "$KV_OUT/station.log" | head -1)
  [ -n "$login_port" ] || { fail "the station named no login port"; cat "$KV_OUT/station.log" >&2; finish; }
  write_login_port "$login_port"
}

# Ends what a test started: the client (kvex_pid), the broker's program (broker_pid) and the
# station; the EXIT trap of begin_station_test. A process that has ended already is no failure (the
# trap runs under set -e).
stop_started() {
  local pid
  for pid in "${kvex_pid:-}" "${broker_pid:-}" "${station_pid:-}"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  done
}

# The beginning of a client test against the station: the program folder, the station for one
# account with the options given, the forms of a returning user who logs in at once, and the end
# of everything started (stop_started) on every exit.
begin_station_test() {  # account password [station options...]
  make_app
  start_station "$@"
  write_auto_login "$1" "$2"
  kvex_pid=
  broker_pid=
  trap stop_started EXIT
}

# kvbroker.exe beside the client at 700,500, logging every key, character and click it receives to
# $KV_OUT/broker.log; returns once it has started. stop_started ends it with the test.
start_broker() {
  (cd "$KV_OUT" && exec "${WINE_RUN[@]}" "$KV_KVBROKER" --log broker.log --x 700 --y 500) &
  broker_pid=$!
  broker_started() { [ -f "$KV_OUT/broker.log" ] && grep -aq '^START' "$KV_OUT/broker.log"; }
  wait_until 300 broker_started || fail "the broker stand-in did not start"
}

# The trade settings with the "普通下单" scripts as the settings dialog writes them, the broker's
# title 网上交易 and the option AFTER given (1 runs a user's order to its end, 0 stops it for
# confirmation).
write_trade_settings() {  # after
  local side n step
  {
    printf '[SOFT]\r\nTITLE = %s\r\nRETURN = 0\r\nAFTER = %s\r\n' "$(gbk 网上交易)" "$1"
    for side in "BUY 112" "SEL 113"; do
      printf '\r\n[%s]\r\n' "${side% *}"
      n=1
      for step in "key ${side#* }" "delay 400" "input 0" "delay 700" "input 1" "key 13" "delay 200" "input 2" \
        "key 13" "input 3" "delay 400" "key 13" "delay 700" "key 13"; do
        printf 'STEP_%d = %s\r\n' "$n" "$step"
        n=$((n + 1))
      done
    done
  } >"$app/ini/trade.cfg"
}

# A user warning KVAUTO that holds on every update (change above -100 %) and buys 1000 shares while
# nothing is held; the system warnings are added in front of it by the client.
write_auto_buy_warning() {
  printf '[W1]\r\nNAME = KVAUTO\r\nC1_UD = 1\r\nC1_RS = -1\r\nCL_WN = 16711935\r\nAB_UD = 1\r\nAB_F1 = 1\r\nAB_QT = 1000\r\nAB_UN = 0\r\nAB_MN = 0\r\n' \
    >"$app/ini/warn.cfg"
}

# Switches automatic trading on as the user does: the switches menu's "自动交易&Q", then Yes to its
# terms (the menu and the question are modal: the click answers once they have gone). False, with
# the failure said, when it did not end on.
switch_auto_trading_on() {
  drv focus "$main" >/dev/null || true
  drv click "$main" 1368 >/dev/null 2>&1 &
  menu_open() { drv tree | utf8 | grep -q 'class=#32768 visible=1'; }
  wait_until 50 menu_open || { fail "the switches menu did not open"; screenshot no-menu; return 1; }
  xdotool key --clearmodifiers q
  terms=$(drv find "岚翎权证自动交易功能使用协议" '#32770' 10000) || true
  [ -n "$terms" ] || { fail "automatic trading asked for no agreement"; screenshot no-terms; return 1; }
  screenshot terms
  drv get-text "$terms" 65535 | utf8 | grep -q "F1、F2" || fail "the terms do not ask for working one-key trading"
  drv click "$terms" 6 >/dev/null 2>&1 || fail "could not answer Yes"
  auto_on() { [ "$(drv get-text "$main" 1223 | utf8)" == "全自动已开" ]; }
  wait_until 50 auto_on || { fail "automatic trading did not switch on ($(drv get-text "$main" 1223 | utf8))"; return 1; }
}

station_command() {  # the station's console command; waits for its answer
  local reply
  exec 8<>"/dev/tcp/127.0.0.1/$control_port"
  printf '%s\n' "$1" >&8
  read -r -t 10 reply <&8 || true
  exec 8>&-
  echo "station: $1 -> $reply"
}
