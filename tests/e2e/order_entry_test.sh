# Orders typed into the broker stand-in kvbroker.exe by the client's own order entry (order_probe
# links it: real window finding, real foreground checks, real SendInput), read back from the
# broker's log of every key, character and click with the control that had the focus:
#   - the "普通下单" script types the code, the price and the quantity into their fields and
#     places the order; the audit line names the window and its process;
#   - a pop-up left open is closed first; a minimised broker is restored;
#   - with AFTER off the order stops at the confirmation and is booked only on a Yes;
#   - two matching brokers give the conflict text and get no key; "#1" reaches the same broker
#     for two orders in a row;
#   - a broker that closes itself mid-script gives a failure that books nothing;
#   - a window in front when the order starts gets no key (the broker is brought forward), and one
#     that takes the focus mid-script gets no key either: the order stops and is not booked.
# The figures of each order (waited on purpose, the rest) are printed for the record.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
utf8() { iconv -f GBK -t UTF-8; }

pids=()
stop_all() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
}
trap stop_all EXIT

# start_broker NAME [options...]: a kvbroker logging to NAME.log; waits for its window.
start_broker() {
  local name=$1
  shift
  (cd "$KV_OUT" && exec "${WINE_RUN[@]}" "$KV_KVBROKER" --log "$name.log" "$@") &
  pids+=($!)
  has_line "$name" '^START ' || { fail "broker $name did not start"; return 1; }
}

start_thief() {  # name watched-log after [--stubborn]
  local name=$1 watch=$2 after=$3
  shift 3
  (cd "$KV_OUT" && exec "${WINE_RUN[@]}" "$KV_FOCUS_THIEF" --log "$name.log" --watch "$watch.log" --after "$after" "$@") &
  pids+=($!)
  has_line "$name" '^READY' || fail "focus thief $name did not start"
}

# has_line NAME REGEX: waits until NAME.log has a matching line (the log belongs to another process).
has_line() {
  local log=$KV_OUT/$1.log pattern=$2
  line_there() { [ -f "$log" ] && tr -d '\r' <"$log" | grep -Eq "$pattern"; }
  wait_until 300 line_there
}

# What reached each field of a broker: "code=... price=... quantity=...".
typed() {
  tr -d '\r' <"$KV_OUT/$1.log" | awk '
    /^CHAR c=/ { split($2, c, "="); split($3, f, "="); s[f[2]] = s[f[2]] c[2] }
    END { printf "code=%s price=%s quantity=%s", s["code"], s["price"], s["quantity"] }'
}
keys_of() { tr -d '\r' <"$KV_OUT/$1.log" | grep -c '^KEY ' || true; }

probe() {
  (cd "$KV_OUT" && "${WINE_RUN[@]}" "$KV_ORDER_PROBE" "$@") | tr -d '\r' | utf8
}
value() { sed -n "s/^$1=//p" <<<"$2" | tail -n 1; }
figures() {  # what outcome
  echo "figures ($1): steps $(value steps "$2"), waited $(value waited_ms "$2") ms, elapsed $(value elapsed_ms "$2") ms, overhead $(value overhead_ms "$2") ms (slept $(value slept_ms "$2"), input $(value input_ms "$2"), raising $(value front_ms "$2"), window queries $(value window_queries_ms "$2") for $(value title_class_queries "$2") titles and classes of $(value windows "$2") windows)"
}

# ---- A whole order with the ready-made script ---------------------------------------------------
start_broker b1
out=$(probe --title 网上交易 --preset 普通下单 --after --price 0.873 --quantity 50)
figures "preset, AFTER on" "$out"
expect_eq "result of a whole order" "0" "$(value result "$out")"
expect_eq "a whole order is booked" "1" "$(value book "$out")"
expect_eq "the fields typed" "code=580001 price=0.873 quantity=100" "$(typed b1)"
expect_eq "the order placed" "ORDER side=buy code=580001 price=0.873 quantity=100" \
  "$(tr -d '\r' <"$KV_OUT/b1.log" | grep '^ORDER' || true)"
audit=$(tr -d '\r' <"$KV_OUT/db/orders.log" | utf8 | tail -n 1)
pid=$(grep -ao '^START pid=[0-9]*' "$KV_OUT/b1.log" | cut -d= -f2)
grep -q "买入	580001	0.873	100	窗口“模拟网上交易”	进程$pid	步骤14/14	结果0	记录：已完成" <<<"$audit" ||
  fail "audit line: $audit"
screenshot order-placed
stop_all

# ---- A pop-up left open, a minimised window, AFTER off -------------------------------------------
start_broker b2 --popup --minimised
for answer in no yes; do
  out=$(probe --title 网上交易 --preset 普通下单 --side sell --confirm $answer)
  figures "AFTER off, answer $answer" "$out"
  expect_eq "AFTER off: result ($answer)" "0" "$(value result "$out")"
  expect_eq "AFTER off: booked only on yes ($answer)" "$([ $answer = yes ] && echo 1 || echo 0)" "$(value book "$out")"
  expect_eq "AFTER off: the question was asked ($answer)" "1" "$(value asked "$out")"
done
log2=$(tr -d '\r' <"$KV_OUT/b2.log")
first_char=$(grep -n '^CHAR' <<<"$log2" | head -n 1 | cut -d: -f1)
closed=$(grep -n '^POPUP closed by N' <<<"$log2" | head -n 1 | cut -d: -f1)
restored=$(grep -n '^RESTORED' <<<"$log2" | head -n 1 | cut -d: -f1)
[ -n "$closed" ] && [ -n "$first_char" ] && [ "$closed" -lt "$first_char" ] ||
  fail "the pop-up left open was not closed before typing"
[ -n "$restored" ] && [ "$restored" -lt "$first_char" ] || fail "the minimised broker was not restored before typing"
# Both orders stop at the confirmation: nothing after the boundary is typed, no order is placed.
grep -q '^ORDER' <<<"$log2" && fail "an order stopped at the boundary was placed"
[ "$(grep -c '^POPUP open' <<<"$log2")" = 3 ] || fail "the two orders did not both reach the confirmation"
utf8 <"$KV_OUT/db/orders.log" | grep -q "卖出	580001	0.873	100	.*结果0	不记录：停在确认前，用户未确认，未记录" ||
  fail "the declined order's audit line"
screenshot confirmation-left
stop_all

# ---- Two matching brokers ------------------------------------------------------------------------
start_broker ba --title 模拟网上交易A --x 40
start_broker bb --title 模拟网上交易B --x 420
out=$(probe --title 网上交易 --preset 普通下单 --after)
expect_eq "two matches: result" "1" "$(value result "$out")"
message=$(sed -n '/^message=/,$p' <<<"$out")
grep -q '以下软件窗口标题冲突' <<<"$message" && grep -q '“模拟网上交易A”' <<<"$message" &&
  grep -q '“模拟网上交易B”' <<<"$message" || fail "conflict text: $message"
expect_eq "no key in either broker" "0 0" "$(keys_of ba) $(keys_of bb)"
out=$(probe --title 网上交易#1 --preset 普通下单 --after --orders 2)
# The second order of a process: no first use of the window system's tables in the figures.
figures "second order of the same process" "$out"
expect_eq "two numbered orders: results" "0 0" "$(grep '^result=' <<<"$out" | cut -d= -f2 | xargs)"
orders_a=$(tr -d '\r' <"$KV_OUT/ba.log" | grep -c '^ORDER' || true)
orders_b=$(tr -d '\r' <"$KV_OUT/bb.log" | grep -c '^ORDER' || true)
[ "$orders_a $orders_b" = "2 0" ] || [ "$orders_a $orders_b" = "0 2" ] ||
  fail "two orders with #1 went to different brokers ($orders_a, $orders_b)"
stop_all

# ---- A broker that closes itself mid-script ------------------------------------------------------
start_broker b3 --close-after 5
out=$(probe --title 网上交易 --preset 普通下单 --after)
figures "broker closing" "$out"
expect_eq "closing broker: result" "1" "$(value result "$out")"
expect_eq "closing broker: not booked" "0" "$(value book "$out")"
grep -q '^message=交易未能完成：交易软件窗口已关闭' <<<"$out" || fail "closing broker message: $(value message "$out")"
stop_all

# ---- Focus thieves ---------------------------------------------------------------------------------
# One in front when the order starts: the broker is brought forward and the order is typed whole.
start_broker b4 --x 40
start_thief t4 b4 0
has_line t4 '^STOLE' || fail "the first thief never took the focus"
out=$(probe --title 网上交易 --preset 普通下单 --after)
figures "another window in front" "$out"
expect_eq "thief first: keys, characters and clicks it got" "0" "$(tr -d '\r' <"$KV_OUT/t4.log" | grep -Ec '^(KEY|CHAR|CLICK)' || true)"
expect_eq "thief first: the order is done and booked" "0 1" "$(value result "$out") $(value book "$out")"
expect_eq "thief first: the fields typed" "code=580001 price=0.873 quantity=100" "$(typed b4)"
stop_all

# One that takes the focus mid-script and keeps it: the order stops, nothing more is typed anywhere.
start_broker b5 --x 40
start_thief t5 b5 3 --stubborn
out=$(probe --title 网上交易 --preset 普通下单 --after)
figures "focus taken mid-script" "$out"
has_line t5 '^STOLE' || fail "the second thief never took the focus"
screenshot focus-taken
expect_eq "thief mid-script: keys, characters and clicks it got" "0" "$(tr -d '\r' <"$KV_OUT/t5.log" | grep -Ec '^(KEY|CHAR|CLICK)' || true)"
expect_eq "thief mid-script: failure, nothing booked" "1 0" "$(value result "$out") $(value book "$out")"
grep -q '失去了焦点' <<<"$(value message "$out")" || fail "thief mid-script message: $(value message "$out")"
tr -d '\r' <"$KV_OUT/b5.log" | grep -q '^ORDER' && fail "an order cut short by a focus thief was placed"
stop_all

# ---- The client's own topmost windows step aside ----------------------------------------------------
# A topmost window of the client's covers the whole screen, the broker's form too: while the script
# runs it goes behind the broker, so the click reaches the form; then it is on top again.
start_broker b7
out=$(probe --title 网上交易 --steps "click 480150, delay 200, input 0, key 13" --after --cover)
figures "the client's topmost window over the broker" "$out"
expect_eq "covered broker: the order is done" "0 1" "$(value result "$out") $(value book "$out")"
has_line b7 '^CLICK ' || fail "covered broker: the click did not reach the broker: $(value message "$out")"
expect_eq "covered broker: the code typed" "code=580001" "$(typed b7 | cut -d' ' -f1)"
expect_eq "covered broker: the client's window is on top again" "1" "$(value cover_topmost "$out")"
stop_all

# ---- The search on a crowded desktop -------------------------------------------------------------
start_broker b6 --extra-windows 300
out=$(probe --title 网上交易 --find-only 50)
echo "figures (search of the broker's window): $(value find_ms "$out") ms over $(value windows "$out") top-level windows"
expect_eq "the broker found among the crowd" "0" "$(value result "$out")"
stop_all

finish
