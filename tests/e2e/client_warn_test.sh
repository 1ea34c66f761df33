# kvex.exe warns of a warrant that the real kvex-station moves: a user warning defined through the
# settings dialog (F11) fires when the station trades the warrant across its threshold; the
# warning window, docked at the quote list window's right edge, shows the line "HH:MM 名称 警名"
# in the warning's colour, blinking and then steady; clicking the line selects the warrant in the
# quote list; the warning window floats on its own with option 1297 and docks again without it;
# while the boss key hides the windows a firing flashes the tray icon, whose click brings the main
# window back with the newest line's warrant located; the settings reach ini\warn.cfg and the
# lines db\warnlist.dat, and a restart on the same trading day shows the restored lines steady.
#
# The market stands still (the station's "pause") while the warning is defined and fired, so only
# the warrant the station trades on command takes a new record.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"

account=trader03
password=warn5678
begin_station_test "$account" "$password" --stations 1 --speed 30 --start 10:00 --warrants 40

main_caption="岚翎权证 - $station_name - 岚翎帐户:测试用户"
list_caption="行情列表 - ESC键切换显示/隐藏"

# The client's windows: sets main, quotes, list (the quote list control), warn (the warning window)
# and lines (its list).
find_windows() {
  main=$(drv find "$main_caption" '#32770' 120000) || { fail "the main window did not come up"; screenshot no-main; finish; }
  quotes=$(drv find "$list_caption" '#32770' 30000) || { fail "the quote list window did not come up"; finish; }
  list=$(drv children "$quotes" | awk -F'\t' '$2 == "SysListView32" { print $3; exit }')
  warn=$(drv children "$quotes" | awk -F'\t' '$2 == "#32770" { print $3; exit }')
  [ -n "$warn" ] || { fail "no warning window docked in the quote list window"; screenshot no-docked-warnings; finish; }
  lines=$(drv children "$warn" | awk -F'\t' '$1 == 1302 { print $3 }')
  [ -n "$lines" ] || { fail "the warning window has no list"; finish; }
}
# The distinct colours of a part of the warning list's first line.
line_colours() {  # from-x to-x
  read -r wl wt _ _ <<<"$(drv rect "$lines")"
  colours_in $((wl + $1)) $((wt + 1)) $(($2 - $1)) 14
}
has_rgb() {  # kind < colours
  awk -F, -v kind="$1" '
    kind == "red" && $1 >= 230 && $2 <= 40 && $3 <= 40 { found = 1 }
    kind == "yellow" && $1 >= 230 && $2 >= 230 && $3 <= 40 { found = 1 }
    kind == "white" && $1 >= 230 && $2 >= 230 && $3 >= 230 { found = 1 }
    END { exit found ? 0 : 1 }'
}

start_kvex
find_windows
screenshot started
drv mouse 1270 1010 >/dev/null

# ---- Docked: the warning window stands at the quote list window's right edge ----------------------
read -r ql qt qr qb <<<"$(drv rect "$quotes")"
read -r wl wt wr wb <<<"$(drv rect "$warn")"
read -r ll lt lr lb <<<"$(drv rect "$list")"
width=$((wr - wl))
[ "$width" -ge 135 ] && [ "$width" -le 196 ] || fail "the docked warning window is $width pixels wide"
[ $((qr - wr)) -le 12 ] || fail "the docked warning window does not reach the right edge ($wr of $qr)"
[ "$lr" -le "$wl" ] || fail "the quote list runs under the warning window ($lr > $wl)"
[ "$wt" -eq "$lt" ] || fail "the warning window does not start where the list starts ($wt, $lt)"

# ---- The market stands still; the warrant to trade and a threshold between its change and its limit
station_command "pause"
drv key "$list" 0 0x24 >/dev/null  # Home: the first row
code=$(drv get-text "$main" 1202 | tr -d '\n')
[ -n "$code" ] || { fail "no current warrant"; finish; }
reply=$(station_command "quote $code")
read -r last close up <<<"$(sed -n 's/.* last \([0-9.]*\) close \([0-9.]*\) down [0-9.]* up \([0-9.]*\).*/\1 \2 \3/p' <<<"$reply")"
[ -n "$up" ] || { fail "no quote for $code: $reply"; finish; }
threshold=$(awk -v l="$last" -v c="$close" -v u="$up" 'BEGIN { a = (l / c - 1) * 100; b = (u / c - 1) * 100; printf "%.1f", (a + b) / 2 }')
echo "warrant $code: last $last, close $close, limit $up; threshold $threshold %"
awk -v l="$last" -v c="$close" -v u="$up" 'BEGIN { exit ((u / c - l / c) * 100 > 0.5) ? 0 : 1 }' ||
  { fail "$code stands at its limit already"; finish; }

# ---- F11: the settings dialog; a new warning "change above the threshold" ------------------------
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers F11
settings=$(drv find "预警" '#32770' 10000) || { fail "F11 did not open the warning settings"; screenshot no-settings; finish; }
screenshot settings-opened
# A new warning copies the warning shown (the first system warning, in red) with its conditions.
drv click "$settings" 1215 >/dev/null  # 添加预警
name_is() { [ "$(drv get-text "$settings" 1228 | utf8)" == "$1" ]; }
wait_until 50 name_is "预警1" || fail "the new warning is not named 预警1 ($(drv get-text "$settings" 1228 | utf8))"
drv set-text "$settings" 1228 "KVTEST" >/dev/null
drv click "$settings" 1229 >/dev/null  # 涨跌幅度
expect_eq "a ticked change row's default" "-5.0" "$(drv get-text "$settings" 1231)"
drv select "$settings" 1230 1 >/dev/null  # 大于
drv set-text "$settings" 1231 "$threshold" >/dev/null
drv click "$settings" 1370 >/dev/null  # 应用修改
drv click "$settings" 1252 >/dev/null  # 自动买入, then 自动卖出: the two exclude each other
drv click "$settings" 1255 >/dev/null
expect_eq "automatic buy after ticking automatic sell" "0" "$(drv get-check "$settings" 1252)"
drv click "$settings" 1255 >/dev/null
screenshot settings-filled
drv click "$settings" 2 >/dev/null  # 返  回
drv wait-gone "$settings" 10000 >/dev/null || { fail "the settings dialog did not close"; finish; }
cfg=$(tr -d '\r' <"$app/ini/warn.cfg" | utf8)
grep -q '^\[W5\]' <<<"$cfg" || fail "warn.cfg lacks the fifth warning"
grep -q '^NAME = KVTEST' <<<"$cfg" || fail "warn.cfg lacks the warning's name"
grep -q '^C1_UD = 1' <<<"$cfg" || fail "warn.cfg lacks the change condition"
grep -q '^AS_UD = 0' <<<"$cfg" || fail "the unticked automatic sell was kept"

# ---- The station trades the warrant at its limit: the warning fires ------------------------------
# The fill left of the name, sampled every 100 ms from the trade on: the new line blinks (a dark
# red fill followed by a plain one) and then stays dark red.
station_command "price $code $up"
fired_at=$(date +%s)
drv sample "$lines" 33 3 90 100 >"$KV_OUT/blink.txt"
awk '
  $0 == "128 0 0" { red = 1; run++ ; next }
  { if (red && $0 == "0 0 0") blinked = 1; run = 0 }
  END { exit (blinked && run >= 15) ? 0 : 1 }' "$KV_OUT/blink.txt" ||
  fail "the new line did not blink and then stay dark red: $(uniq -c "$KV_OUT/blink.txt" | tr -s ' \n' ' ')"
fired() { line_colours 63 130 | has_rgb red; }
wait_until 50 fired || { fail "no line in the warning's colour after the trade"; screenshot not-fired; }
screenshot fired
line_colours 36 62 | has_rgb yellow || fail "the line's name is not yellow"
line_colours 2 34 | has_rgb white || fail "the line's time is not white"

# ---- A click on the line selects its warrant in the quote list -------------------------------------
drv key "$list" 0 0x22 >/dev/null  # PgDn: another warrant
[ "$(drv get-text "$main" 1202 | tr -d '\n')" != "$code" ] || fail "PgDn did not leave $code"
read -r wl wt _ _ <<<"$(drv rect "$lines")"
xdotool mousemove --sync $((wl + 80)) $((wt + 8)) click 1
xdotool mousemove --sync 1270 1010
code_is() { [ "$(drv get-text "$main" 1202 | tr -d '\n')" == "$1" ]; }
wait_until 50 code_is "$code" || fail "a click on the line did not select $code ($(drv get-text "$main" 1202))"
screenshot located

# ---- Option 1297: the warning window on its own, and docked again ---------------------------------
drv click "$quotes" 1297 >/dev/null
floating=$(drv find "预警窗口" '#32770' 5000) || fail "option 1297 did not make the warning window float"
if [ -n "$floating" ]; then
  screenshot floating
  read -r _ _ lr2 _ <<<"$(drv rect "$list")"
  [ "$lr2" -gt "$lr" ] || fail "the quote list did not take the whole width back"
  (( $(drv style "$floating" | cut -d' ' -f2) & 0x8 )) || fail "the floating warning window is not topmost"
fi
drv click "$quotes" 1297 >/dev/null
docked_again() { ! drv find "预警窗口" '#32770' 100 >/dev/null 2>&1; }
wait_until 50 docked_again || fail "the warning window did not dock again"

# ---- While the boss key hides the windows, a firing flashes the tray icon; its click brings the
# ---- main window back with the newest line's warrant located
# The notification area stands at the top left, under the client's windows until they hide.
visible() { [ "$(drv visible "$1")" == 1 ]; }
hidden() { [ "$(drv visible "$1")" == 0 ]; }
drv key "$list" 0 0x22 >/dev/null  # PgDn: another warrant than the warning's
other=$(drv get-text "$main" 1202 | tr -d '\n')
[ "$other" != "$code" ] || fail "PgDn did not leave $code"
drv hotkey "$main" kvhotboss 3 0x44 >/dev/null || fail "no hot-key atom kvhotboss"
wait_until 50 hidden "$main" || fail "the boss key did not hide the main window"
tray=$(drv find "Wine System Tray" '*' 5000) || { fail "no notification area window"; finish; }
drv capture "$tray" tray-normal.bmp >/dev/null
# A warning fires again once 20 seconds have passed since it last did.
wait_s=$((fired_at + 21 - $(date +%s)))
[ "$wait_s" -gt 0 ] && sleep "$wait_s"
station_command "price $code $up"
flashed=0
for i in $(seq 1 25); do
  drv capture "$tray" "tray-$i.bmp" >/dev/null
  cmp -s "$KV_OUT/tray-normal.bmp" "$KV_OUT/tray-$i.bmp" || flashed=$((flashed + 1))
done
[ "$flashed" -ge 1 ] || fail "the tray icon did not change its picture on the firing"
tray_normal() {
  drv capture "$tray" tray-now.bmp >/dev/null
  cmp -s "$KV_OUT/tray-normal.bmp" "$KV_OUT/tray-now.bmp"
}
wait_until 100 tray_normal || fail "the tray icon did not return to its normal picture"
echo "tray pictures that differed from the normal one: $flashed of 25"
read -r tl _ _ tb <<<"$(drv rect "$tray")"
xdotool mousemove --sync $((tl + 12)) $((tb - 13)) click 1
xdotool mousemove --sync 1270 1010
wait_until 50 visible "$main" || fail "a click on the tray icon did not show the main window"
wait_until 50 code_is "$code" || fail "a click on the tray icon did not locate the newest line's warrant"
screenshot tray-clicked

# ---- Closing keeps the day's lines; a restart shows them steady -------------------------------------
quit_client "$main_caption"
wait_until 300 kvex_gone || fail "the client did not end"
kvex_pid=
saved=$(tr -d '\r' <"$app/db/warnlist.dat" | utf8) || saved=
echo "$saved" | head -3
head -1 <<<"$saved" | grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' || fail "warnlist.dat does not start with the day"
[ "$(grep -cE "^[0-9]{2}:[0-9]{2} [^ ]+ KVTEST 255 $code\$" <<<"$saved")" -eq 2 ] ||
  fail "warnlist.dat lacks the warning's two lines"

start_kvex
find_windows
restored() { line_colours 63 130 | has_rgb red; }
wait_until 100 restored || fail "the restarted client does not show the restored line"
drv sample "$lines" 33 3 30 100 >"$KV_OUT/restored.txt"
[ "$(sort -u "$KV_OUT/restored.txt")" == "128 0 0" ] ||
  fail "the restored line blinks or is not on the dark red fill: $(uniq -c "$KV_OUT/restored.txt" | tr -s ' \n' ' ')"
screenshot restored
quit_client "$main_caption"
wait_until 300 kvex_gone || fail "the client did not end"
kvex_pid=

finish
