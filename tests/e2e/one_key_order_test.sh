# A one-key buy of the real kvex.exe, logged in to the real kvex-station, typed into the broker
# stand-in kvbroker.exe: with the ready-made "普通下单" settings (AFTER on), F1 opens the trade
# panel and F1 again enters the order; the broker's log shows the panel's code, price and quantity
# typed into its code, price and quantity fields and the order placed, the audit line names the
# broker's window, and the next F2 proposes the bought quantity (the order was booked).
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"

account=trader04
password=order5678
begin_station_test "$account" "$password" --stations 1 --speed 10 --start 10:00 --warrants 40

write_trade_settings 1

(cd "$KV_OUT" && exec "${WINE_RUN[@]}" "$KV_KVBROKER" --log broker.log --x 700 --y 500) &
broker_pid=$!
broker_started() { [ -f "$KV_OUT/broker.log" ] && grep -aq '^START' "$KV_OUT/broker.log"; }
wait_until 300 broker_started || fail "the broker stand-in did not start"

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
xdotool key --clearmodifiers Escape

station_command "resume"
quit_client "$main_caption" || true
wait_until 300 kvex_gone || fail "the client did not end"
kvex_pid=
finish
