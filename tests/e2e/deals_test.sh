# Trade records of kvex.exe with the real kvex-station: the day's trades come from db\tradelist.dat
# (no broker program runs here; the trade settings name one, without which a record-only order books
# nothing); the trade panel's "补" books a held position, written at once: the client killed right after it
# (kill -9, no close) comes back with the position, which the quote list's position column and
# the next F2 show. The details window ("明细&3") lists the day's trades with the summary row and
# exports them to a GBK comma-separated file; a closed client keeps the older days of the file.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"

account=trader04
password=deals5678
day=2026-12-11
begin_station_test "$account" "$password" --stations 1 --speed 10 --start 10:00 --warrants 40 --date "$day" \
  --history-days 1

write_trade_settings 1

# An old day the client does not load, and two trades of the day in progress.
mkdir -p "$app/db"
old_section=$'[2026-01-05]\r\n3000 580009 旧权证 1 一键交易买入 0.400 500 0 0.00 0'
{
  printf '%s\r\n\r\n' "$old_section"
  printf '[%s]\r\n' "$day"
  printf '2700 580001 甲权证 1 一键交易买入 0.512 1000 0 0.00 0\r\n'
  printf '7300 580001 甲权证 2 放量,突破 0.530 1000 18 3.52 4600'
} | iconv -f UTF-8 -t GBK >"$app/db/tradelist.dat"

panel=
find_panel() {  # face: 买入 or 卖出
  panel=$(drv tree | utf8 | awk -v face=" $1<" '
    /^0x/ && /class=#32770 visible=1/ && index($0, "text=\"" face) { print $1; exit }')
  [ -n "$panel" ]
}
panel_gone() { ! drv tree | utf8 | grep -q 'class=#32770 visible=1 .*text=" \(买入\|卖出\)<'; }
text_of() { drv get-text "$1" "$2" | utf8; }

# ---- "补" books a held position; kill -9 right after it ----------------------------------------------
start_client quotes 5000
station_command "pause"
drv focus "$main" >/dev/null || true
code=$(drv get-text "$main" 1202 | tr -d '\n')
[ -n "$code" ] || fail "no current warrant"
xdotool key --clearmodifiers F1
wait_until 50 find_panel 买入 || { fail "F1 did not open the panel"; screenshot no-panel; finish; }
quantity=$(text_of "$panel" 1212)
drv click "$panel" 3 >/dev/null || fail "could not click 补"
wait_until 50 panel_gone || fail "补 left the panel shown"
positions_written() { grep -aq "^\[${code:2}\]" "$app/db/tradepts.dat" 2>/dev/null; }
wait_until 50 positions_written || fail "the booked position was not written at once"
kill -9 "$kvex_pid"
drv wait-gone "$main" 20000 >/dev/null || fail "the killed client's window stayed"
kvex_pid=
grep -aq "^BQ = $quantity" "$app/db/tradepts.dat" || fail "tradepts.dat lacks the quantity $quantity"

# ---- The restart has the position --------------------------------------------------------------------
start_client quotes 5000
drv focus "$main" >/dev/null || true
code_again=$(drv get-text "$main" 1202 | tr -d '\n')
expect_eq "the same current warrant" "$code" "$code_again"
screenshot position-column
xdotool key --clearmodifiers F2
wait_until 50 find_panel 卖出 || { fail "F2 did not open the sell face"; screenshot no-sell-face; finish; }
expect_eq "the restored position is proposed for the sell" "$quantity" "$(text_of "$panel" 1212)"
xdotool key --clearmodifiers Escape
wait_until 50 panel_gone || fail "Esc did not hide the panel"

# ---- The details window and the export ----------------------------------------------------------------
# The window is modal: the click answers only when it has gone, so it is not waited for.
drv click "$main" 1373 >/dev/null 2>&1 &
deals=$(drv find "岚翎权证成交明细" '#32770' 10000) || true
[ -n "$deals" ] || { fail "the details window did not come up"; screenshot no-deals; finish; }
expect_eq "the newest day is shown" "$day" "$(text_of "$deals" 1352)"
drv move "$deals" 40 40 >/dev/null || true
read -r dl dt dr db <<<"$(drv rect "$deals")"
# The buy row is written in red, the sell row in green.
rows_drawn() { colours_in "$dl" $((dt + 60)) $((dr - dl)) 40 | has_colour red; }
wait_until 50 rows_drawn || fail "the details list shows no buy row in red"
colours_in "$dl" $((dt + 60)) $((dr - dl)) 40 | awk -F, '$2 > 100 && $2 > $1 + 60 && $2 > $3 + 60 { f = 1 } END { exit !f }' ||
  fail "the details list shows no sell row in green"
screenshot deals
drv click "$deals" 1353 >/dev/null 2>&1 &
save=$(drv find "保存岚翎权证成交明细" '#32770' 10000) || true
[ -n "$save" ] || { fail "the save dialog did not come up"; screenshot no-save; finish; }
screenshot save-dialog
csv_unix="$app/export.csv"
csv_windows="Z:${csv_unix//\//\\}"
drv set-text "$save" 1148 "$csv_windows" >/dev/null 2>&1 || drv set-text "$save" 1152 "$csv_windows" >/dev/null
drv click "$save" 1 >/dev/null || fail "could not press 保存"
ask=$(drv find "岚翎权证" '#32770' 10000) || true
if [ -n "$ask" ]; then
  drv get-text "$ask" 65535 | utf8 | grep -q "是否使用EXCEL查看" || fail "the export did not ask about Excel"
  drv click "$ask" 7 >/dev/null || fail "could not answer No"
else
  fail "the export asked nothing"
fi
exported() { [ -s "$csv_unix" ]; }
wait_until 50 exported || true
[ -f "$csv_unix" ] || { fail "no exported file"; finish; }
want=$'序号,交易时间,代码,权证名称,操作,触发条件,价格(元),股数(股),收益额(元),收益率(%),持仓时间\r
1,10:15:00,580001,甲权证,买入,一键交易买入,0.512,1000,,,\r
2,13:01:40,580001,甲权证,卖出,"放量,突破",0.530,1000,18,3.52,01:16:40\r
—,交易汇总,—,—,—,—,—,1000,18,—,01:16:40'
expect_eq "the exported file read as GBK" "$want" "$(iconv -f GBK -t UTF-8 "$csv_unix")"
drv close "$deals" >/dev/null || true
drv wait-gone "$deals" 10000 >/dev/null || fail "the details window did not close"

# ---- Closing keeps the days not loaded ------------------------------------------------------------------
station_command "resume"
quit_client "$main_caption" || true
wait_until 300 kvex_gone || fail "the client did not end"
kvex_pid=
tradelist=$(iconv -f GBK -t UTF-8 "$app/db/tradelist.dat")
[[ "$tradelist" == "$old_section"* ]] || fail "the day not loaded was dropped: $tradelist"
grep -aq "^\[$day\]" "$app/db/tradelist.dat" || fail "the day's trades are gone"
grep -aq "^\[${code:2}\]" "$app/db/tradepts.dat" || fail "the position is gone after the close"
[ -f "$app/db/timetick.dat" ] || fail "the ticks were not written at the close"

finish
