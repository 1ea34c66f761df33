# kvex.exe on a live market from the real kvex-station: logged in without typing from prepared
# forms, the main window and the quote list show warrants whose prices move; sorting by "涨幅" and
# "代码" with clicks on their titles; function keys step the main window's choices and Esc hides and shows the
# quote list; the station falling silent brings the disconnection prompt, and "脱机模式"
# stops further prompts; a new trading day is loaded and shown; PgDn and the wheel move through the
# quote list; the switches menu and F5 flip the candlestick switch, and the system menu's windows
# sub-menu brings the quote list back; closing asks first and keeps
# both windows' forms; a station kick ends the client with the station's text shown by the updater.
#
# In offline mode the client sends no keep-alive, and the station drops it once its keep-alive
# interval and silence limit (60 + 10 s here) have passed: the new trading day must come before.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"

# ---- The station: a market in full swing, a short silence limit ---------------------------------
account=trader02
password=live5678
begin_station_test "$account" "$password" --stations 1 --speed 30 --start 10:00 --silence-limit 10 --warrants 40

main_caption="岚翎权证 - $station_name - 岚翎帐户:测试用户"
list_caption="行情列表 - ESC键切换显示/隐藏"

start_kvex
main=$(drv find "$main_caption" '#32770' 120000) || true
[ -n "$main" ] || { fail "the main window did not come up"; screenshot no-main-window; finish; }
quotes=$(drv find "$list_caption" '#32770' 30000) || true
[ -n "$quotes" ] || { fail "the quote list window did not come up"; screenshot no-quote-list; finish; }
grep -aq '^Edit1255 = !dp1:' "$app/ini/146.frm" || fail "the remembered password was not rewritten protected"
# The login brought the service's news: the upgrade history shows itself once, over the rest.
if history=$(drv find "岚翎权证 - 升级历史" '#32770' 10000); then
  screenshot upgrade-history
  drv get-text "$history" 1103 | utf8 | grep -aq . || fail "the upgrade history is empty"
  drv click "$history" 2 >/dev/null || true
  history_hidden() { ! drv find "岚翎权证 - 升级历史" '#32770' 100 >/dev/null 2>&1; }
  wait_until 50 history_hidden || fail "the upgrade history did not close"
  # The main window is active again: the quote list must still be in view above it.
else
  fail "the upgrade history did not show the news of the login"
fi

# ---- Live quotes ----------------------------------------------------------------------------------
list=$(drv children "$quotes" | awk -F'\t' '$2 == "SysListView32" { print $3; exit }')
[ -n "$list" ] || { fail "the quote list window has no list"; finish; }
read -r ll lt lr _ <<<"$(drv rect "$list")"
rows_shown() { colours_in "$ll" $((lt + 20)) $((lr - ll)) 120 | has_colour red; }
wait_until 100 rows_shown || fail "no quote rows in red or green after the login"
drv mouse 1270 1010 >/dev/null  # the pointer off every window
screenshot live-1
drv capture "$list" list-1.bmp >/dev/null
moved() {
  drv capture "$list" list-2.bmp >/dev/null
  ! cmp -s "$KV_OUT/list-1.bmp" "$KV_OUT/list-2.bmp"
}
wait_until 100 moved || fail "the quote list did not change in 10 seconds of a live market"
screenshot live-2

# ---- Sorting by "涨幅": its title twice ------------------------------------------------------------
# Titles: 警 20, 代码 46, 简称 64, 价格 47, then 涨幅 51 pixels wide. The click goes to the title's
# middle (its edges are the dividers that size a column); the fill is looked at left of the title.
change_left=$((ll + 2 + 20 + 46 + 64 + 47))
change_x=$((change_left + 25))
title_y=$((lt + 8))
title_fill() { drv pixel screen $((change_left + 7)) "$title_y"; }
xdotool mousemove --sync "$change_x" "$title_y" click 1
xdotool mousemove --sync 1270 1010
descending() { [ "$(title_fill)" == "128 0 0" ]; }
wait_until 50 descending || fail "one click on 涨幅 does not sort descending (title $(title_fill))"
xdotool mousemove --sync "$change_x" "$title_y" click 1
xdotool mousemove --sync 1270 1010
ascending() { [ "$(title_fill)" == "0 96 0" ]; }
wait_until 50 ascending || fail "a second click on 涨幅 does not sort ascending (title $(title_fill))"
screenshot sorted-ascending

# ---- Keys of the main window ------------------------------------------------------------------------
drv focus "$main" >/dev/null || true
main_key() { xdotool key --clearmodifiers "$1"; }
choice_is() { [ "$(drv get-text "$main" "$1" | utf8)" == "$2" ]; }
main_key F9
wait_until 50 choice_is 1207 "一日半势" || fail "F9 did not step the trend (now $(drv get-text "$main" 1207 | utf8))"
main_key ctrl+Up
wait_until 50 choice_is 1207 "一日走势" || fail "Ctrl+Up did not step the trend back"
for _ in 1 2 3; do main_key F7; done  # MACD, KDJ, BOLL, then past the last to the second item
wait_until 50 choice_is 1210 "MACD" || fail "F7 on BOLL did not select MACD (now $(drv get-text "$main" 1210 | utf8))"
main_key Escape
list_hidden() { ! drv find "$list_caption" '#32770' 100 >/dev/null 2>&1; }
wait_until 50 list_hidden || fail "Esc did not hide the quote list"
main_key Escape
list_shown() { drv find "$list_caption" '#32770' 100 >/dev/null 2>&1; }
wait_until 50 list_shown || fail "a second Esc did not show the quote list"
screenshot keys

# ---- Chart position: "全屏" hides the side column, "左侧" brings it back -------------------------------
panel=$(drv children "$main" | awk -F'\t' '$1 == 1002 { print $3 }')
panel_shown() { (( $(drv style "$panel" | cut -d' ' -f1) & 0x10000000 )); }
panel_shown || fail "the quote panel is hidden at first"
drv select "$main" 1220 2 >/dev/null || fail "could not choose 全屏"
panel_hidden() { ! panel_shown; }
wait_until 50 panel_hidden || fail "全屏 left the quote panel shown"
drv select "$main" 1220 0 >/dev/null || fail "could not choose 左侧"
wait_until 50 panel_shown || fail "左侧 did not bring the quote panel back"
read -r pl _ pr _ <<<"$(drv rect "$panel")"
[ "$pr" -ge 1270 ] || fail "with 左侧 the side column is not at the right edge ($pl..$pr)"

# ---- The station falls silent ---------------------------------------------------------------------
station_command "silent 60"
prompt=$(drv find "岚翎权证断线提示" '#32770' 40000) || true
if [ -n "$prompt" ]; then
  screenshot disconnection-prompt
  drv get-text "$prompt" 65535 | utf8 | grep -aq "已经很长时间未从主站<$station_name>收到数据" ||
    fail "the prompt does not name the station"
  expect_eq "first button" "重新登陆" "$(drv get-text "$prompt" 6 | utf8)"
  expect_eq "second button" "脱机模式" "$(drv get-text "$prompt" 7 | utf8)"
  expect_eq "third button" "暂时忽略" "$(drv get-text "$prompt" 2 | utf8)"
  drv click "$prompt" 7 >/dev/null || true
  drv wait-gone "$prompt" 10000 >/dev/null || fail "the prompt stayed after 脱机模式"
  # Still silent, for more than two silence limits: offline mode asks no more.
  if again=$(drv find "岚翎权证断线提示" '#32770' 24000); then
    fail "the prompt came back in offline mode"
    drv click "$again" 2 >/dev/null || true
  else
    echo "ok: no prompt in offline mode"
  fi
else
  fail "no disconnection prompt after the station fell silent"
fi
station_command "silent 0"

# ---- A new trading day: loaded over a connection of its own, shown at once ----------------------------
station_command "newday 500"
opening_requests() { grep -c 'opening data' "$KV_OUT/station.log" || true; }
new_day_loaded() { [ "$(opening_requests)" -ge 2 ]; }
wait_until 300 new_day_loaded || fail "the client did not load the new trading day"
kill -0 "$kvex_pid" 2>/dev/null || fail "the client ended at the new trading day"
wait_until 100 rows_shown || fail "no quote rows in red or green on the new trading day"
screenshot new-day
drv capture "$list" list-1.bmp >/dev/null
wait_until 100 moved || fail "the quote list did not change on the new trading day"
screenshot new-day-2

# ---- Rows: PgDn in the quote list goes through the main window's key map; the wheel moves one row --
# Sorted by 代码 (twice: ascending), no quote moves a row while the rows are checked by their codes.
code_left=$((ll + 2 + 20))
code_fill() { drv pixel screen $((code_left + 7)) "$title_y"; }
xdotool mousemove --sync $((code_left + 23)) "$title_y" click 1
xdotool mousemove --sync 1270 1010
code_descending() { [ "$(code_fill)" == "128 0 0" ]; }
wait_until 50 code_descending || fail "one click on 代码 does not sort descending (title $(code_fill))"
xdotool mousemove --sync $((code_left + 23)) "$title_y" click 1
xdotool mousemove --sync 1270 1010
code_ascending() { [ "$(code_fill)" == "0 96 0" ]; }
wait_until 50 code_ascending || fail "a second click on 代码 does not sort ascending (title $(code_fill))"
current_code() { drv get-text "$main" 1202 | tr -d '\n'; }
code_is() { [ "$(current_code)" == "$1" ]; }
drv key "$list" 0 0x24 >/dev/null  # Home, the list's own: the first row (a sent key: done on return)
row0=$(current_code)
drv key "$list" 0 0x22 >/dev/null  # PgDn
row1=$(current_code)
[ -n "$row0" ] && [ "$row1" != "$row0" ] || fail "PgDn in the quote list did not go to the next warrant"
drv focus "$main" >/dev/null || true
xdotool mousemove --sync 20 1000 click 4
wait_until 50 code_is "$row0" || fail "the wheel up over the main window did not go to the first row ($(current_code))"
xdotool click 4
xdotool click 5
wait_until 50 code_is "$row1" || fail "the wheel at the first row moved up, or down did not go to the second row"
xdotool mousemove --sync $((ll + 100)) $((lt + 120)) click 5
row2() { ! code_is "$row1" && ! code_is "$row0"; }
wait_until 50 row2 || fail "the wheel over the quote list did not go to the third row"
xdotool click 4
wait_until 50 code_is "$row1" || fail "the wheel up over the quote list did not come back to the second row"
xdotool mousemove --sync 1270 1010

# ---- The switches menu: "Ｋ线模式&S" turns the candlestick switch on, F5 turns it off again ---------
candles_are() { [ "$(drv get-check "$main" 1203)" == "$1" ]; }
candles_are 0 || fail "the candlestick switch is on at first"
# The quote list window lies over the top row: out of the way first.
main_key Escape
wait_until 50 list_hidden || fail "Esc did not hide the quote list"
switches=$(drv children "$main" | awk -F'\t' '$1 == 1368 { print $3 }')
read -r bl bt br bb <<<"$(drv rect "$switches")"
xdotool mousemove --sync $(((bl + br) / 2)) $(((bt + bb) / 2)) click 1
if drv find '*' '#32768' 5000 >/dev/null; then
  screenshot switches-menu
  xdotool key s
  wait_until 50 candles_are 1 || fail "Ｋ线模式 in the switches menu did not turn the candlestick switch on"
else
  fail "the switches menu did not open"
fi
xdotool mousemove --sync 1270 1010
drv focus "$main" >/dev/null || true
main_key F5
wait_until 50 candles_are 0 || fail "F5 did not turn the candlestick switch off"
# The system menu's sub-menu 窗口(&W), item 行情&1, brings the quote list back.
system_menu=$(drv children "$main" | awk -F'\t' '$1 == 1370 { print $3 }')
read -r bl bt br bb <<<"$(drv rect "$system_menu")"
xdotool mousemove --sync $(((bl + br) / 2)) $(((bt + bb) / 2)) click 1
if drv find '*' '#32768' 5000 >/dev/null; then
  screenshot system-menu
  xdotool key w 1
  wait_until 50 list_shown || fail "窗口 > 行情1 of the system menu did not show the quote list"
else
  fail "the system menu did not open"
  main_key Escape
fi
xdotool mousemove --sync 1270 1010

# ---- Closing asks first ---------------------------------------------------------------------------
drv close "$main" >/dev/null
box=
if wait_until 100 exit_question; then
  expect_eq "exit question" "您确定要退出本系统吗？" "$(drv get-text "$box" 65535 | utf8)"
  drv click "$box" 7 >/dev/null || true  # No keeps the window
  drv wait-gone "$box" 10000 >/dev/null || true
  [ -n "$(drv find "$main_caption" '#32770' 2000)" ] || fail "answering No closed the main window"
  drv close "$main" >/dev/null
  if wait_until 100 exit_question; then
    drv click "$box" 6 >/dev/null || true
    wait_until 300 kvex_gone || fail "the client did not end after Yes"
  else
    fail "no exit question the second time"
  fi
else
  fail "closing the main window asked nothing"
fi
if kvex_gone; then
  wait "$kvex_pid" && rc=0 || rc=$?
  expect_eq "the client ends cleanly" "0" "$rc"
fi
kvex_pid=
[ -f "$app/ini/102.frm" ] || fail "the main window's form was not saved"
grep -aq '^ComboBox1220 = 0' "$app/ini/102.frm" || fail "102.frm lacks the chart position"
grep -aq '^Button1171 = 1' "$app/ini/102.frm" || fail "102.frm lacks the market line switch"
grep -aqE '^Edit1202 = (sh|sz)[0-9]{6}' "$app/ini/102.frm" || fail "102.frm lacks the current warrant's code"
[ -f "$app/ini/195.frm" ] || fail "the quote list window's form was not saved"
expect_eq "saved sort" "Edit1327 = -代码" "$(grep -a '^Edit1327' "$app/ini/195.frm" | tr -d '\r' | utf8)"
grep -aq '^Left = ' "$app/ini/195.frm" || fail "195.frm lacks the window's place"

# ---- A station kick ends the client; the updater shows the station's text ------------------------
start_kvex
main=$(drv find "$main_caption" '#32770' 120000) || true
[ -n "$main" ] || { fail "the main window did not come up again"; finish; }
station_command "kick 1"
wait_until 300 kvex_gone || fail "the client did not end after the kick"
box=$(drv find "岚翎权证" '#32770' 30000) || true
if [ -n "$box" ]; then
  screenshot kicked
  expect_eq "the station's text" "您的帐号在异地登陆，可能密码已泄露，请重新登陆软件并修改密码！" \
    "$(drv get-text "$box" 65535 | utf8)"
  drv click "$box" 1 >/dev/null 2>&1 || drv click "$box" 2 >/dev/null 2>&1 || true
else
  fail "no box with the station's text after the kick"
fi
kvex_pid=

finish
