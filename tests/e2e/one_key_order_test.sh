# A one-key buy of the real kvex.exe, logged in to the real kvex-station, typed into the broker
# stand-in kvbroker.exe: with the ready-made "普通下单" settings (AFTER on), F1 opens the trade
# panel and F1 again enters the order; the broker's log shows the panel's code, price and quantity
# typed into its code, price and quantity fields and the order placed, the audit line names the
# broker's window, and the next F2 proposes the bought quantity (the order was booked). With the
# panel's price box cleared, F2 sells at the newest price - 0.01; a warrant picked with PgDn while
# the panel shows moves the panel to it, and F1 buys that warrant.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"

account=trader04
password=order5678
begin_station_test "$account" "$password" --stations 1 --speed 10 --start 10:00 --warrants 40

write_trade_settings 1

start_broker

start_client quotes
station_command "pause"

panel=
find_panel() {  # face: 买入 or 卖出
  panel=$(drv tree | utf8 | awk -v face=" $1<" '
    /^0x/ && /class=#32770 visible=1/ && index($0, "text=\"" face) { print $1; exit }')
  [ -n "$panel" ]
}
panel_gone() { ! drv tree | utf8 | grep -q 'class=#32770 visible=1 .*text=" \(买入\|卖出\)<'; }
text_of() { drv get-text "$1" "$2" | utf8; }

drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers F1
wait_until 50 find_panel 买入 || { fail "F1 did not open the panel on its buy face"; screenshot no-panel; finish; }
code=$(text_of "$panel" 1208)
price=$(text_of "$panel" 1210)
quantity=$(text_of "$panel" 1212)
xdotool key --clearmodifiers F1
placed() { grep -aq '^ORDER' "$KV_OUT/broker.log"; }
wait_until 100 placed || { fail "F1 in the panel placed no order in the broker"; screenshot no-order; }
screenshot one-key-buy
expect_eq "the order placed" "ORDER side=buy code=$code price=$price quantity=$quantity" \
  "$(tr -d '\r' <"$KV_OUT/broker.log" | grep -a '^ORDER' | head -n 1)"
typed=$(tr -d '\r' <"$KV_OUT/broker.log" | awk '
  /^CHAR c=/ { split($2, c, "="); split($3, f, "="); s[f[2]] = s[f[2]] c[2] }
  END { printf "code=%s price=%s quantity=%s", s["code"], s["price"], s["quantity"] }')
expect_eq "the fields typed" "code=$code price=$price quantity=$quantity" "$typed"
audit() { [ -f "$app/db/orders.log" ] && utf8 <"$app/db/orders.log" | grep -q "买入	$code	$price	$quantity	窗口“模拟网上交易”.*结果0	记录：已完成"; }
wait_until 50 audit || fail "no audit line of the order: $(utf8 <"$app/db/orders.log" 2>/dev/null)"

# Booked: the sell face proposes what was bought.
wait_until 50 panel_gone || true
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers F2
wait_until 50 find_panel 卖出 || fail "F2 did not open the sell face"
expect_eq "the bought quantity is proposed for the sell" "$quantity" "$(text_of "$panel" 1212)"

orders() { tr -d '\r' <"$KV_OUT/broker.log" | grep -a '^ORDER' || true; }
order_count() { orders | wc -l; }
newest_of() {  # full code: the station's last price (the market is paused, so the client's too)
  station_command "quote $1" | sed -n 's/.* last \([0-9.]*\) .*/\1/p'
}
full_code=$(drv get-text "$main" 1202 | tr -d '\n')

# ---- A cleared price goes in a step beyond the newest price, never as 0.001 ----------------------
newest=$(newest_of "$full_code")
[ -n "$newest" ] || fail "the station named no last price of $full_code"
drv set-text "$panel" 1210 "" >/dev/null || fail "could not clear the price box"
expect_eq "the price box cleared" "" "$(text_of "$panel" 1210)"
xdotool key --clearmodifiers F2
second_order() { [ "$(order_count)" -ge 2 ]; }
wait_until 100 second_order || { fail "F2 with a cleared price placed no order"; screenshot no-sell; }
expect_eq "the sell with a cleared price" \
  "ORDER side=sell code=$code price=$(awk -v d="$newest" 'BEGIN { printf "%.3f", d - 0.01 }') quantity=$quantity" \
  "$(orders | sed -n 2p)"

# ---- The panel follows the warrant the user picks --------------------------------------------------
# F1 opens the buy face on the current warrant; PgDn in the main window picks the next one, and the
# shown panel moves to it with its own price; F1 then buys the warrant the panel shows.
wait_until 50 panel_gone || true
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers F1
wait_until 50 find_panel 买入 || fail "F1 did not open the buy face"
expect_eq "the panel on the current warrant" "$code" "$(text_of "$panel" 1208)"
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers Next
picked=
moved_on() { picked=$(drv get-text "$main" 1202 | tr -d '\n') && [ -n "$picked" ] && [ "$picked" != "$full_code" ]; }
wait_until 50 moved_on || fail "PgDn in the main window picked no other warrant"
panel_moved() { [ "$(text_of "$panel" 1208)" == "${picked:2}" ]; }
wait_until 50 panel_moved && echo "ok: the panel moved to ${picked:2}" ||
  fail "the shown panel stayed on $(text_of "$panel" 1208) after the user picked ${picked:2}"
screenshot panel-follows
picked_price=$(text_of "$panel" 1210)
picked_newest=$(newest_of "$picked")
awk -v p="$picked_price" -v d="$picked_newest" 'BEGIN { x = p - d * 1.02; exit !(x < 0.0011 && x > -0.0011) }' &&
  echo "ok: the moved panel proposes $picked_price for a newest price of $picked_newest" ||
  fail "the moved panel proposes '$picked_price', not ${picked:2}'s newest price $picked_newest x 1.02"
picked_quantity=$(text_of "$panel" 1212)
xdotool key --clearmodifiers F1
third_order() { [ "$(order_count)" -ge 3 ]; }
wait_until 100 third_order || { fail "F1 on the moved panel placed no order"; screenshot no-buy; }
expect_eq "the buy of the picked warrant" \
  "ORDER side=buy code=${picked:2} price=$picked_price quantity=$picked_quantity" "$(orders | sed -n 3p)"

station_command "resume"
quit_client "$main_caption" || true
wait_until 300 kvex_gone || fail "the client did not end"
kvex_pid=
finish
