# One order at a time, with the real kvex.exe, the real kvex-station and the broker stand-in
# kvbroker.exe: the order settings stop a user's order before its confirmation (AFTER = 0) and a
# warning that holds on every update buys 1000 shares automatically. With automatic trading on and
# the market paused, F1 F1 types the user's buy and the client asks whether it was confirmed; while
# that question is open the station trades the warrant, the warning fires, and its automatic buy
# must not be typed: the broker's log has no key, character or click between the question opening
# and its answer. Answered No (nothing booked), the warning's next firing buys.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"

account=trader09
password=gate5678
begin_station_test "$account" "$password" --stations 1 --speed 10 --start 10:00 --warrants 40

write_trade_settings 0
write_auto_buy_warning

start_broker

text_of() { drv get-text "$1" "$2" | utf8; }
broker_lines() { tr -d '\r' <"$KV_OUT/broker.log" | wc -l; }

start_client quotes 5000
station_command "pause"
paused_at=$SECONDS
drv key "$list" 0 0x24 >/dev/null  # Home: the first row
code=$(drv get-text "$main" 1202 | tr -d '\n')
[ -n "$code" ] || { fail "no current warrant"; finish; }

switch_auto_trading_on || finish

# ---- The user's buy stops before its confirmation and the client asks --------------------------
panel=
find_panel() {
  panel=$(drv tree | utf8 | awk '/^0x/ && /class=#32770 visible=1/ && index($0, "text=\" 买入<") { print $1; exit }')
  [ -n "$panel" ]
}
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers F1
wait_until 50 find_panel || { fail "F1 did not open the panel"; screenshot no-panel; finish; }
xdotool key --clearmodifiers F1
question=
asked() {
  question=$(drv tree | utf8 | awk '/^0x/ && /class=#32770 visible=1/ && index($0, "text=\"岚翎权证\"") { print $1; exit }')
  [ -n "$question" ]
}
wait_until 200 asked || { fail "the client did not ask whether the order was confirmed"; screenshot no-question; finish; }
drv get-text "$question" 65535 | utf8 | grep -q "您是否已在交易软件中确认了这笔委托" ||
  fail "the box is not the booking question: $(drv get-text "$question" 65535 | utf8)"
tr -d '\r' <"$KV_OUT/broker.log" | grep -aq '^ORDER' && fail "the user's order went past its confirmation"
before=$(broker_lines)
screenshot question

# ---- The warning fires while the question is open: nothing is typed ------------------------------
reply=$(station_command "quote $code")
read -r last up <<<"$(sed -n 's/.* last \([0-9.]*\) close [0-9.]* down [0-9.]* up \([0-9.]*\).*/\1 \2/p' <<<"$reply")"
[ -n "$last" ] || { fail "no quote for $code: $reply"; finish; }
price=$(awk -v l="$last" -v u="$up" 'BEGIN { p = l + 0.002; if (p > u) p = u; printf "%.3f", p }')
# A warning fires again for a warrant only 20 s after its last firing, which may have come just
# before the pause.
while ((SECONDS - paused_at < 22)); do sleep 1; done
for p in "$price" "$last" "$price"; do
  station_command "price $code $p" >/dev/null
  sleep 3
done
screenshot warning-during-question
typed_meanwhile=$(tr -d '\r' <"$KV_OUT/broker.log" | tail -n +$((before + 1)) | grep -aE '^(KEY|CHAR|CLICK|ORDER)' || true)
[ -z "$typed_meanwhile" ] || fail "an order was typed while the user's order waited for its confirmation: $typed_meanwhile"
asked || fail "the booking question went away by itself"

# ---- Answered No: nothing booked; the warning's next firing buys --------------------------------
drv click "$question" 7 >/dev/null 2>&1 || fail "could not answer No"
answered=$(broker_lines)
audit_no() { [ -f "$app/db/orders.log" ] && utf8 <"$app/db/orders.log" | grep -q "买入	${code:2}	.*不记录：停在确认前，用户未确认"; }
wait_until 50 audit_no || fail "no audit line of the unconfirmed order: $(utf8 <"$app/db/orders.log" 2>/dev/null)"
trades=0
auto_placed() { tr -d '\r' <"$KV_OUT/broker.log" | tail -n +$((answered + 1)) | grep -aq '^ORDER side=buy .* quantity=1000$'; }
trade_until_placed() {
  auto_placed && return 0
  if ((trades % 30 == 0)); then
    if ((trades / 30 % 2 == 0)); then station_command "price $code $price"; else station_command "price $code $last"; fi
  fi
  trades=$((trades + 1))
  return 1
}
wait_until 600 trade_until_placed || { fail "the warning bought nothing after the question was answered"; screenshot no-auto; }
audit_auto() { utf8 <"$app/db/orders.log" | grep -q "买入(自动)	${code:2}	.*结果0"; }
wait_until 100 audit_auto || fail "no audit line of the automatic buy"
screenshot automatic-buy-after

station_command "resume"
quit_client "$main_caption" || true
wait_until 300 kvex_gone || fail "the client did not end"
kvex_pid=
finish
