#!/usr/bin/env bash
# The demo: kvex-station with a simulated warrant market, and the client under Wine logged in to
# it without typing (automatic login with the remembered password, straight to the first station).
# Beside the client runs kvbroker, a stand-in for a broker's order program, and the client's trade
# settings hold the ready-made "普通下单" script that fits it, so a one-key order types a real order
# into its form (its log of every key, character and click is build/demo/broker.log).
# The demo trades a whole day on its own: its preset warnings buy and sell automatically, the
# strategy sell (stop loss, take profit, fall back from the best gain) sells the positions, and
# once the client is up the demo switches automatic trading on and answers the client's agreement
# question for the user, as the user would. Every automatic order is typed into kvbroker; the day's
# trades are in the client's db\tradelist.dat and its deals window.
# On a usable display the client's windows open there; without one it runs on a virtual display
# and a screenshot is written every few seconds. Ctrl-C, SIGTERM or the client's own exit ends
# the demo, and with it the station, Wine and the virtual display.
#
# Settings (environment):
#   KV_DEMO_ACCOUNT       the demo trader's account (demo)
#   KV_DEMO_PASSWORD      its password, 4 to 16 characters (a new random one for every run)
#   KV_DEMO_SPEED         simulated seconds per real second (20)
#   KV_DEMO_START         market time of day at start and at each new day (09:25)
#   KV_DEMO_NEW_DAY       real seconds after the close until the next trading day starts (30)
#   KV_DEMO_SHOT_SECONDS  seconds between screenshots on the virtual display (5)
#   KV_DEMO_SHOTS_KEPT    screenshots kept, the oldest removed first (200)
#   KV_DEMO_HEADLESS      set to 1 for the virtual display even where a display is usable
#   KV_DEMO_SCREEN        size of the virtual display, WIDTHxHEIGHT (1920x1200)
#   KV_DEMO_DIR           folder of the run: program folder, logs, screenshots (build/demo)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/wine-env.sh

account=${KV_DEMO_ACCOUNT:-demo}
password=${KV_DEMO_PASSWORD:-}
speed=${KV_DEMO_SPEED:-20}
start=${KV_DEMO_START:-09:25}
new_day=${KV_DEMO_NEW_DAY:-30}
shot_seconds=${KV_DEMO_SHOT_SECONDS:-5}
shots_kept=${KV_DEMO_SHOTS_KEPT:-200}
demo=${KV_DEMO_DIR:-build/demo}
screen=${KV_DEMO_SCREEN:-1920x1200}

say() { printf 'demo: %s\n' "$*"; }
die() {
  printf 'demo: %s\n' "$*" >&2
  exit 1
}

# Settings are checked before anything is built or started.
[[ $account =~ ^[A-Za-z0-9_]{4,12}$ ]] || die "KV_DEMO_ACCOUNT: 4 to 12 letters, digits or _"
if [ -z "$password" ]; then
  # No password is built in: each run makes its own, and the client is handed it in its form file.
  password=$(head -c 12 /dev/urandom | base64 | tr -d '+/=' | cut -c1-12)
fi
[[ $password =~ ^[[:graph:]]{4,16}$ ]] || die "KV_DEMO_PASSWORD: 4 to 16 printable characters without blanks"
[[ $speed =~ ^[0-9]+(\.[0-9]+)?$ ]] || die "KV_DEMO_SPEED: a number"
[[ $start =~ ^[0-9]{1,2}:[0-9]{2}(:[0-9]{2})?$ ]] || die "KV_DEMO_START: HH:MM or HH:MM:SS"
[[ $new_day =~ ^[0-9]+$ ]] || die "KV_DEMO_NEW_DAY: whole seconds"
[[ $shot_seconds =~ ^[1-9][0-9]*$ ]] || die "KV_DEMO_SHOT_SECONDS: whole seconds, at least 1"
[[ $shots_kept =~ ^[1-9][0-9]*$ ]] || die "KV_DEMO_SHOTS_KEPT: a whole number, at least 1"
[[ $screen =~ ^([0-9]{3,5})x([0-9]{3,5})$ ]] && ((BASH_REMATCH[1] >= 1280 && BASH_REMATCH[2] >= 900)) ||
  die "KV_DEMO_SCREEN: WIDTHxHEIGHT, at least 1280x900"

# ---- What the demo needs, installed and built ---------------------------------------------------
bash scripts/install-deps.sh

arch=$(kv_wine_arch)
jobs=$(nproc)
build_tree() {  # folder, targets..., --, extra cmake arguments...
  local dir=$1 targets=()
  shift
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    targets+=("$1")
    shift
  done
  [ "$#" -gt 0 ] && shift
  cmake -S . -B "$dir" -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" --target "${targets[@]}"
}
say "building kvex-station (native) and kvex.exe, upd.exe, kvbroker.exe ($arch)"
build_tree build/native kvex-station --
build_tree "build/$arch" kvex upd kvbroker kvdriver -- -DCMAKE_TOOLCHAIN_FILE="$(kv_wine_toolchain "$arch")"
station=$root/build/native/station/kvex-station
[ "$arch" == win32 ] || say "this machine cannot run 32-bit programs: the client runs as the x86_64 build under wine64"

# ---- The run's folder ---------------------------------------------------------------------------
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
app=$demo/app
screens=$demo/screens
rm -rf "$app" "$screens" "$demo/accounts.txt"
# The program folder holds the password (in its form file, until the client protects it) and the
# accounts file its hash: readable by this user only.
umask 077
mkdir -p "$app/ini" "$screens"
cp "build/$arch/src/app/win/kvex.exe" "$app/kvex.exe"
cp "build/$arch/updater/upd.exe" "$app/upd.exe"
mkdir -p "$demo/broker"
cp "build/$arch/tests/e2e/kvbroker.exe" "$demo/broker/kvbroker.exe"
cp "build/$arch/tests/e2e/kvdriver.exe" "$demo/broker/kvdriver.exe"
rm -f "$demo/broker.log"

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }

# The login form as the client leaves it after a login with "自动登陆" (automatic login) and
# "跳过主站选择、修改资料页面" (skip the station page): the account, both checks, and the
# remembered password. The client keeps that password protected for the user ("!dp1:"), which
# only it can make; it still reads the older plain Base64 form and rewrites it protected after the
# login, so the password lies readable in this file only until the first login.
{
  printf '[CtrlData]\r\n'
  printf 'ComboBox1131 = %s\r\n' "$account"
  printf 'ComboBox1131_ = %s\r\n' "$account"
  printf 'Button1274 = 1\r\n'
  printf 'Button1254 = 1\r\n'
  printf 'Edit1255 = %s' "$(printf '%s' "$password" | base64 -w0)"
} >"$app/ini/146.frm"
# The station page's last choice: the first station, which the skipped page then takes at once.
{
  printf '[CtrlData]\r\n'
  printf 'Edit1356 = '
  gbk "岚翎模拟主站一"
} >"$app/ini/209.frm"
# The trade settings of the ready-made "普通下单" set, whose title 网上交易 finds kvbroker's window
# 模拟网上交易 and whose steps fit its form: F1 or F2, the code, the price, Enter, the quantity,
# Enter, then the confirmation.
trade_steps() {  # first key
  local n=1 step
  for step in "key $1" "delay 400" "input 0" "delay 700" "input 1" "key 13" "delay 200" "input 2" "key 13" \
    "input 3" "delay 400" "key 13" "delay 700" "key 13"; do
    printf 'STEP_%d = %s\r\n' "$n" "$step"
    n=$((n + 1))
  done
}
{
  printf '[SOFT]\r\nTITLE = '
  gbk "网上交易"
  printf '\r\nRETURN = 0\r\nAFTER = 1\r\n\r\n[BUY]\r\n'
  trade_steps 112
  printf '\r\n[SEL]\r\n'
  trade_steps 113
} >"$app/ini/trade.cfg"
# The upgrade history shows the service's news at the first login; the demo leaves the market in
# view instead (the window is in the main window's "窗口" menu).
if [ ! -f "$app/ini/165.frm" ]; then
  printf '[CtrlData]\r\nButton1104 = 0\r\nButton1105 = 0\r\n' >"$app/ini/165.frm"
fi

# Three warnings of the user's that the simulated market crosses within its first minutes (the four
# system warnings are put in front of them when the client loads the file): a change crossing
# above 2 % (cyan) buys 10000 yuan's worth of a warrant not held yet; a new high within 5 minutes
# (magenta) only warns; a change crossing below 0 (yellow) sells half of what is held. F11 opens
# them in the settings dialog.
{
  printf '[W1]\r\nNAME = '
  gbk "涨幅上穿2%"
  printf '\r\nTYPE = 0\r\nINUSE = 1\r\nC1_UD = 2\r\nC1_RS = 0.02\r\nCL_WN = 16776960\r\n'
  printf 'AB_UD = 1\r\nAB_F1 = 1\r\nAB_QT = 10000\r\nAB_UN = 1\r\nAB_MN = 0\r\n'
  printf '[W2]\r\nNAME = '
  gbk "五分钟新高"
  printf '\r\nTYPE = 0\r\nINUSE = 1\r\nC7_UD = 0\r\nC7_MIN = 0\r\nCL_WN = 16711935\r\n'
  printf '[W3]\r\nNAME = '
  gbk "涨幅下穿0"
  printf '\r\nTYPE = 0\r\nINUSE = 1\r\nC1_UD = 3\r\nC1_RS = 0\r\nCL_WN = 65535\r\n'
  printf 'AS_UD = 1\r\nAS_PR = 50\r\n'
} >"$app/ini/warn.cfg"
# The strategy sell on (the main window's "策略卖出"), and its rules on the trade panel: stop loss
# at 1 %, take profit at 3 %, a fall back of 0.5 % from the best gain.
printf '[CtrlData]\r\nButton1270 = 1\r\n' >"$app/ini/102.frm"
printf '[CtrlData]\r\nButton1307 = 1\r\nComboBox1308 = 1.0\r\nButton1309 = 1\r\nComboBox1310 = 3.0\r\nButton1311 = 1\r\nComboBox1312 = 0.5\r\n' \
  >"$app/ini/198.frm"

# ---- Clean-up on every exit -----------------------------------------------------------------------
station_pid=
client_pid=
broker_pid=
shots_pid=
wineserver=$(kv_wineserver "$arch")
export KV_WINEPREFIX=$demo/wineprefix-$arch
# shellcheck disable=SC2317  # reached through the EXIT trap only
cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  if [ -n "$shots_pid" ]; then
    kill "$shots_pid" 2>/dev/null || true
    wait "$shots_pid" 2>/dev/null || true
  fi
  if [ -n "$client_pid" ]; then
    kill "$client_pid" 2>/dev/null || true
    # Every Wine process of the demo's prefix, the Wine server included.
    WINEPREFIX=$KV_WINEPREFIX "$wineserver" -k >/dev/null 2>&1 || true
    wait "$client_pid" 2>/dev/null || true
  fi
  if [ -n "$broker_pid" ]; then
    kill "$broker_pid" 2>/dev/null || true
    wait "$broker_pid" 2>/dev/null || true
  fi
  if [ -n "$station_pid" ]; then
    kill "$station_pid" 2>/dev/null || true
    wait "$station_pid" 2>/dev/null || true
  fi
  kv_stop_xvfb
  say "stopped"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# ---- The station ----------------------------------------------------------------------------------
# Every port is a free one: the client learns the login server's from its ini\protocol.cfg, the
# stations' from the station list, so demos and test runs of other build trees never meet.
# The password goes in on stdin, never on a command line; the station keeps only its hash.
if ! added=$(printf '%s\n' "$password" |
  "$station" --add-account "$account" 演示交易员 --accounts "$demo/accounts.txt" 2>&1); then
  printf '%s\n' "$added" >&2
  die "the demo account could not be made"
fi
"$station" --accounts "$demo/accounts.txt" --login-port 0 --data-port 0 --push-port 0 --speed "$speed" --start "$start" \
  --auto-new-day "$new_day" </dev/null >"$demo/station.log" 2>&1 &
station_pid=$!
station_ready() { grep -q "ports login=" "$demo/station.log"; }
for _ in $(seq 1 100); do
  station_ready && break
  kill -0 "$station_pid" 2>/dev/null || break
  sleep 0.1
done
if ! station_ready; then
  cat "$demo/station.log" >&2
  die "kvex-station did not start"
fi
login_port=$(sed -n 's/^.*ports login=\([0-9]*\).*$/\1/p' "$demo/station.log" | head -1)
printf '[protocol]\r\nloginport = %s\r\n' "$login_port" >"$app/ini/protocol.cfg"
say "kvex-station: $(grep -m1 -o 'ports login=.*' "$demo/station.log"); log in $demo/station.log"
say "market at $speed times real speed from $start; trader $account"

# ---- The display ----------------------------------------------------------------------------------
headless=${KV_DEMO_HEADLESS:-}
if [ -z "$headless" ] && { [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; }; then headless=1; fi
if [ -n "$headless" ]; then
  # The server keeps what is set on its root window (the work area below) when the last program
  # leaves it: without -noreset, the check that the display is up would already reset it.
  kv_start_xvfb "$demo/xvfb.log" -screen 0 "${screen}x24" -noreset || exit 1
  managed=N  # no window manager on the virtual display
  say "no display in use: the client runs on a virtual display $DISPLAY of $screen pixels"
  say "screenshots every $shot_seconds s in $screens/"
else
  managed=Y
  screen=$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*$/\1/p' | head -1)
  [[ $screen =~ ^[0-9]+x[0-9]+$ ]] || screen=1280x1024
  say "the client opens on display $DISPLAY"
fi

# ---- Where the windows stand ------------------------------------------------------------------------
# The client's main window (maximised) takes the screen but a column at the right; in that column
# stand the quote list window with its docked warnings, and kvbroker below it, so no window covers
# the chart. On the virtual display the column is kept free as a desktop keeps a panel's place: the
# screen's work area (which a maximised window fills) ends where the column begins. On a display of
# the user's own the window manager has the last word.
screen_width=${screen%x*}
screen_height=${screen#*x}
column=640
column_left=$((screen_width - column))
broker_height=230 # kvbroker's window, frame included
broker_x=$((column_left + (column - 360) / 2))
broker_y=$((screen_height - broker_height - 20))
if [ -n "$headless" ]; then
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $column_left, $screen_height"
  # Nobody moves the virtual display's pointer: it rests in the free corner of the column rather
  # than in the middle of the screen, where it would hold the chart's read-out up.
  xdotool mousemove "$((column_left + 10))" "$((screen_height - 10))"
fi
# The quote list window's place and its columns (ini\195.frm, as the window keeps them): the
# underlying's change, the turnover rate and the volume speed are left out, so beside the docked
# warnings the list still shows the position and profit of the automatic trades.
{
  printf '[CtrlData]\r\nEdit1324 = '
  gbk "警1 代码1 简称1 价格1 涨幅1 正股涨0 换手0 成交额1 涨速1 量速0 持仓/盈亏1 "
  printf '\r\n[WinPos]\r\nLeft = %d\r\nTop = 0\r\nWidth = %d\r\nHeight = %d\r\n' \
    "$column_left" "$column" "$((broker_y - 20))"
} >"$app/ini/195.frm"

# ---- The client -----------------------------------------------------------------------------------
wine_run=("$root/cmake/wine-run.sh" "$arch")
kv_prefix_registry "$demo/prefix.reg" "$managed"
(cd "$demo" && "${wine_run[@]}" regedit /S prefix.reg)
(cd "$demo/broker" && exec "${wine_run[@]}" kvbroker.exe --log "$demo/broker.log" --x "$broker_x" --y "$broker_y") &
broker_pid=$!
(cd "$app" && exec "${wine_run[@]}" kvex.exe) &
client_pid=$!

# Screenshots of the virtual display, the oldest removed beyond the number kept. The loop's own
# sleep ends with it, so nothing is left behind.
take_screenshots() {
  local n=0 sleeper shots shot
  trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
  while :; do
    sleep "$shot_seconds" &
    sleeper=$!
    wait "$sleeper"
    n=$((n + 1))
    # Written aside and renamed, so the end of the demo never leaves half a picture.
    shot="$screens/screen-$(printf '%05d' "$n").png"
    if import -display "$DISPLAY" -window root "$screens/.next.png" 2>/dev/null; then mv "$screens/.next.png" "$shot"; fi
    shots=("$screens"/screen-*.png)
    if [ "${#shots[@]}" -gt "$shots_kept" ]; then rm -f "${shots[@]:0:${#shots[@]}-shots_kept}"; fi
  done
}
if [ -n "$headless" ]; then
  take_screenshots &
  shots_pid=$!
fi
# Automatic trading is off at every start of the client: the demo switches it on (the menu
# command "自动交易&Q") and agrees to its terms.
driver() { (cd "$demo/broker" && "${wine_run[@]}" kvdriver.exe "$@") 2>/dev/null | tr -d '\r'; }
main=$(driver find "岚翎权证 - 岚翎模拟主站一 - 岚翎帐户:演示交易员" '#32770' 180000) || true
if [ -n "$main" ] && driver command "$main" 118 >/dev/null; then
  # At the first start of a new Wine prefix the client takes its time before it handles the command.
  terms=$(driver find "岚翎权证自动交易功能使用协议" '#32770' 120000) || true
  if [ -n "$terms" ] && driver click "$terms" 6 >/dev/null; then
    say "automatic trading is on: the preset warnings and the strategy sell trade into kvbroker"
  else
    say "the agreement to automatic trading did not come up; the client warns without trading"
  fi
else
  say "the client's main window was not found; automatic trading stays off"
fi
say "running; Ctrl-C stops the demo"

# The demo lasts as long as the client and the station both run.
rc=0
wait -n "$client_pid" "$station_pid" || rc=$?
if ! kill -0 "$client_pid" 2>/dev/null; then
  say "the client has ended (exit code $rc)"
else
  say "kvex-station has ended (exit code $rc); see $demo/station.log"
fi
login=$(grep -m1 "logged in, push port" "$demo/station.log" | sed 's/^[0-9:]* //' || true)
if [ -n "$login" ]; then say "the station saw the client: $login"; fi
exit "$rc"
