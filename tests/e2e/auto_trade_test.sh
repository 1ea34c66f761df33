# Automatic trading of the real kvex.exe with the real kvex-station and the broker stand-in
# kvbroker.exe: with a user warning that buys 1000 shares automatically (ini\warn.cfg) and the
# "普通下单" order settings, the user switches automatic trading on through the switches menu and
# agrees to its terms; the station trades a warrant, the warning fires, and the broker's log shows
# the automatic buy typed into it; the warning window lists "自动买入1000股"; the trade (with the
# warning's name as its condition) and the pending position are on disk at once, so a kill -9 right
# after the trade loses neither: the restarted client has them, sees the buy filled once the market
# moves, writes the fill at once and keeps both through its close.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"

account=trader06
password=auto5678
begin_station_test "$account" "$password" --stations 1 --speed 10 --start 10:00 --warrants 40

write_trade_settings 1
write_auto_buy_warning

start_broker

text_of() { drv get-text "$1" "$2" | utf8; }

start_client quotes 5000
station_command "pause"
drv key "$list" 0 0x24 >/dev/null  # Home: the first row
code=$(drv get-text "$main" 1202 | tr -d '\n')
[ -n "$code" ] || { fail "no current warrant"; finish; }
expect_eq "automatic trading is off at the start" "全自动已关" "$(text_of "$main" 1223)"

# ---- The switches menu's "自动交易&Q" asks for agreement; Yes switches it on ----------------------
switch_auto_trading_on || finish

# ---- The station trades the warrant: the warning fires and buys ---------------------------------
reply=$(station_command "quote $code")
read -r last up <<<"$(sed -n 's/.* last \([0-9.]*\) close [0-9.]* down [0-9.]* up \([0-9.]*\).*/\1 \2/p' <<<"$reply")"
[ -n "$last" ] || { fail "no quote for $code: $reply"; finish; }
price=$(awk -v l="$last" -v u="$up" 'BEGIN { p = l + 0.002; if (p > u) p = u; printf "%.3f", p }')
placed() { grep -aq '^ORDER' "$KV_OUT/broker.log"; }
# The warning may have fired just before the market was paused, and fires again only 20 s after
# that: the station trades the warrant every few seconds, between two prices, until it has.
trades=0
trade_until_placed() {
  placed && return 0
  if ((trades % 30 == 0)); then
    if ((trades / 30 % 2 == 0)); then station_command "price $code $price"; else station_command "price $code $last"; fi
  fi
  trades=$((trades + 1))
  return 1
}
wait_until 600 trade_until_placed || { fail "the warning placed no order in the broker"; screenshot no-order; finish; }
order=$(tr -d '\r' <"$KV_OUT/broker.log" | grep -a '^ORDER' | head -n 1)
echo "broker: $order"
grep -qE "^ORDER side=buy code=${code:2} price=[0-9]+\.[0-9]{3} quantity=1000\$" <<<"$order" ||
  fail "the order is not a buy of 1000 $code: $order"
ordered_price=$(sed -n 's/.* price=\([0-9.]*\) .*/\1/p' <<<"$order")
awk -v o="$ordered_price" -v p="$price" -v l="$last" 'BEGIN {
  exit ((o > p * 1.015 && o < p * 1.025) || (o > l * 1.015 && o < l * 1.025)) ? 0 : 1 }' ||
  fail "the automatic buy's limit $ordered_price is not two per cent above the traded price"
audit() { [ -f "$app/db/orders.log" ] && utf8 <"$app/db/orders.log" | grep -q "买入(自动)	${code:2}	$ordered_price	1000	.*结果0"; }
wait_until 50 audit || fail "no audit line of the automatic order"

trade_written() { [ -f "$app/db/tradelist.dat" ] && utf8 <"$app/db/tradelist.dat" | grep -q " ${code:2} .* 1 KVAUTO "; }
wait_until 50 trade_written || fail "the automatic trade was not written at once: $(utf8 <"$app/db/tradelist.dat" 2>/dev/null)"
position_written() { grep -aq "^\[${code:2}\]" "$app/db/tradepts.dat" 2>/dev/null; }
wait_until 50 position_written || fail "the pending position was not written at once"
# The warning window's newest line is the buy notice, its text (from x + 63) in pure red.
warn=$(drv children "$quotes" | awk -F'\t' '$2 == "#32770" { print $3; exit }')
lines=$(drv children "$warn" | awk -F'\t' '$1 == 1302 { print $3 }')
read -r wl wt _ _ <<<"$(drv rect "$lines")"
noted() {
  colours_in $((wl + 63)) $((wt + 1)) 80 14 | awk -F, '$1 >= 230 && $2 <= 40 && $3 <= 40 { f = 1 } END { exit !f }'
}
wait_until 50 noted || fail "the warning window's newest line is not a red buy notice"
screenshot automatic-buy

# ---- kill -9 right after the trade --------------------------------------------------------------
kill -9 "$kvex_pid"
drv wait-gone "$main" 20000 >/dev/null || fail "the killed client's window stayed"
kvex_pid=
tr -d '\r' <"$app/db/tradepts.dat" | grep -q '^OQ = 1000$' || fail "tradepts.dat lacks the 1000 pending shares"

# ---- The restart has the trade and the position; the fill is written at once ----------------------
start_client quotes 5000
screenshot restarted
station_command "resume"
filled() { tr -d '\r' <"$app/db/tradepts.dat" | grep -q '^BQ = 1000$'; }
wait_until 300 filled || fail "the restarted client did not write the fill of the pending buy"
station_command "pause"
quit_client "$main_caption" || true
wait_until 300 kvex_gone || fail "the client did not end"
kvex_pid=
utf8 <"$app/db/tradelist.dat" | grep -q " ${code:2} .* 1 KVAUTO " || fail "the close lost the automatic trade"
grep -aq "^\[${code:2}\]" "$app/db/tradepts.dat" || fail "the close lost the position"
finish
