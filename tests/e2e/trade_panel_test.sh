# The trade panel of kvex.exe on a live market from the real kvex-station, with the market paused
# so that the newest price holds still: F1 opens the panel on its buy face with the steady-buy
# price (newest x 1.02) and the quantity of half the capital; F2 turns it to the sell face
# (newest x 0.98, its colour, its buttons); "补" books the buy as held, which the next F2 shows
# as the proposed quantity; entering an order while the broker's program set in the trade
# settings is not running shows the not-found notice alone (no second box, no settings question)
# and books nothing; "清" clears the position; Esc hides the panel; the panel's form is kept when
# the client ends.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"

source "$KV_E2E_DIR/station.sh"

account=trader03
password=trade5678
begin_station_test "$account" "$password" --stations 1 --speed 10 --start 10:00 --warrants 40
# A broker program is set (a record-only order books nothing without one), but none is running.
printf '[SOFT]\r\nTITLE = %s\r\nRETURN = 0\r\nAFTER = 1\r\n' "$(gbk 无此交易软件)" >"$app/ini/trade.cfg"

start_client quotes
station_command "pause"

# The panel is found by its caption: " 买入<name>" or " 卖出<name>".
panel=
find_panel() {  # face: 买入 or 卖出
  panel=$(drv tree | utf8 | awk -v face=" $1<" '
    /^0x/ && /class=#32770 visible=1/ && index($0, "text=\"" face) { print $1; exit }')
  [ -n "$panel" ]
}
panel_gone() { ! drv tree | utf8 | grep -q 'class=#32770 visible=1 .*text=" \(买入\|卖出\)<'; }
text_of() { drv get-text "$1" "$2" | utf8; }
colour_shown() {  # r,g,b
  local l t r b
  read -r l t r b <<<"$(drv rect "$panel")"
  colours_in "$l" $((t + 30)) $((r - l)) $((b - t - 30)) | grep -qx "$1"
}
# Whether some newest price d gives both texts: d x 1.02 and d x 0.98 with three decimals.
from_one_price() {  # buy-text sell-text
  awk -v b="$1" -v s="$2" 'BEGIN {
    for (m = int(s / 0.98 * 1000) - 3; m <= int(s / 0.98 * 1000) + 3; m++) {
      d = m / 1000
      if (sprintf("%.3f", d * 1.02) == b && sprintf("%.3f", d * 0.98) == s) exit 0
    }
    exit 1 }'
}

drv focus "$main" >/dev/null || true
code=$(drv get-text "$main" 1202 | tr -d '\n')
[ -n "$code" ] || fail "no current warrant"

# ---- F1: the buy face ----------------------------------------------------------------------------
xdotool key --clearmodifiers F1
wait_until 50 find_panel 买入 || { fail "F1 did not open the panel on its buy face"; screenshot no-panel; finish; }
expect_eq "the code" "${code:2}" "$(text_of "$panel" 1208)"
expect_eq "the confirm button" "买入<F1>" "$(text_of "$panel" 1)"
expect_eq "the record button" "补" "$(text_of "$panel" 3)"
expect_eq "the default price" "稳买" "$(text_of "$panel" 1209)"
expect_eq "the capital" "10000" "$(text_of "$panel" 1204)"
expect_eq "the share" "50%" "$(text_of "$panel" 1255)"
expect_eq "the capital label" "资金" "$(text_of "$panel" 1281)"
buy_price=$(text_of "$panel" 1210)
[[ "$buy_price" =~ ^[0-9]+\.[0-9]{3}$ ]] || fail "the buy price is not a price: '$buy_price'"
# Half of 10000 at the price, cut to lots; the amount is price x quantity.
want_quantity=$(awk -v p="$buy_price" 'BEGIN { q = int(int(10000 * 0.5) / p); q = int(q / 100) * 100;
  if (q < 100) q = 100; print q }')
buy_quantity=$(text_of "$panel" 1212)
expect_eq "the proposed quantity" "$want_quantity" "$buy_quantity"
expect_eq "the amount" "$(awk -v p="$buy_price" -v q="$buy_quantity" 'BEGIN { printf "%.0f元", p * q }')" \
  "$(text_of "$panel" 1318)"
colour_shown "250,200,200" || fail "the buy face is not in its colour"
xdotool mousemove --sync 1270 1010
screenshot buy-face

# ---- F2 in the panel: the sell face ----------------------------------------------------------------
xdotool key --clearmodifiers F2
wait_until 50 find_panel 卖出 || { fail "F2 in the panel did not turn it to its sell face"; screenshot no-sell-face; finish; }
expect_eq "the sell button" "卖出<F2>" "$(text_of "$panel" 1)"
expect_eq "the clear button" "清" "$(text_of "$panel" 3)"
expect_eq "the sell default price" "稳卖" "$(text_of "$panel" 1327)"
sell_price=$(text_of "$panel" 1210)
from_one_price "$buy_price" "$sell_price" ||
  fail "buy $buy_price and sell $sell_price are not the newest price x 1.02 and x 0.98"
expect_eq "nothing held: the sell proposes one lot" "100" "$(text_of "$panel" 1212)"
colour_shown "90,182,255" || fail "the sell face is not in its colour"
screenshot sell-face

# ---- "补": the buy booked as held, shown by the next F2 -------------------------------------------------
xdotool key --clearmodifiers F1
wait_until 50 find_panel 买入 || fail "F1 on the sell face did not turn the panel to buying"
drv click "$panel" 3 >/dev/null || fail "could not click 补"
wait_until 50 panel_gone || fail "补 left the panel shown"
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers F2
wait_until 50 find_panel 卖出 || fail "F2 did not open the sell face"
expect_eq "the booked position is proposed for the sell" "$buy_quantity" "$(text_of "$panel" 1212)"
screenshot booked

# ---- Entering while the broker's program is not running: the not-found notice alone -------------
xdotool key --clearmodifiers F1
wait_until 50 find_panel 买入 || fail "F1 on the sell face did not turn the panel to buying"
xdotool key --clearmodifiers F1
box=$(drv find "岚翎权证交易时出错" '#32770' 10000) || true
if [ -n "$box" ]; then
  screenshot broker-not-running
  drv get-text "$box" 65535 | utf8 | grep -q "没有找到你的交易软件" || fail "the notice does not say the program was not found"
  drv click "$box" 2 >/dev/null 2>&1 || drv click "$box" 1 >/dev/null 2>&1 || true
  drv wait-gone "$box" 10000 >/dev/null || true
  # One failure, one box: no reason box and no settings question after it.
  second=$(drv find "岚翎权证" '#32770' 3000 2>/dev/null || drv find "岚翎权证提醒您" '#32770' 500 2>/dev/null) || true
  if [ -n "$second" ]; then
    fail "a second box followed the not-found notice: $(drv get-text "$second" 65535 | utf8)"
    screenshot second-box
    drv click "$second" 7 >/dev/null 2>&1 || drv click "$second" 2 >/dev/null 2>&1 || drv click "$second" 1 >/dev/null 2>&1 || true
  fi
else
  fail "entering an order with no broker program running showed nothing"
fi
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers F2
wait_until 50 find_panel 卖出 || fail "F2 did not open the sell face"
expect_eq "the failed buy booked nothing" "$buy_quantity" "$(text_of "$panel" 1212)"

# ---- "清" clears the position; Esc hides the panel -----------------------------------------------------
drv click "$panel" 3 >/dev/null || fail "could not click 清"
wait_until 50 panel_gone || fail "清 left the panel shown"
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers F2
wait_until 50 find_panel 卖出 || fail "F2 did not open the sell face"
expect_eq "the cleared position proposes one lot" "100" "$(text_of "$panel" 1212)"
xdotool key --clearmodifiers Escape
wait_until 50 panel_gone || fail "Esc did not hide the panel"
screenshot escaped

# ---- The panel's form is kept -------------------------------------------------------------------------
station_command "resume"
kvex_gone() { ! kill -0 "$kvex_pid" 2>/dev/null; }
quit_client "$main_caption" || true
wait_until 300 kvex_gone || fail "the client did not end"
kvex_pid=
if [ -f "$app/ini/198.frm" ]; then
  grep -aq '^Edit1204 = 10000' "$app/ini/198.frm" || fail "198.frm lacks the capital"
  grep -aq '^ComboBox1255 = 5' "$app/ini/198.frm" || fail "198.frm lacks the share"
  grep -aq '^ComboBox1308 = 0.5' "$app/ini/198.frm" || fail "198.frm lacks the stop-loss value"
  grep -aq '^Button1364 = 1' "$app/ini/198.frm" || fail "198.frm lacks the price-follow switch"
  grep -aq '^Left = ' "$app/ini/198.frm" || fail "198.frm lacks the panel's place"
else
  fail "the trade panel's form was not saved"
fi

finish
