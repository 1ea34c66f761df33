# kvex.exe's chart under the mouse and the keys, with the board and the deal list beside it, on a
# live market from the real kvex-station: the read-out window follows the mouse with the slot's
# time and the price, and goes when the pointer leaves the chart or another window takes the
# foreground; a click on the average line's legend box hides that line; dragging pane 2's
# top border changes its height and the new share is kept in ini\102.frm at exit; Left in browse
# mode moves the cross-hair one record back (the quote list then shows that moment); a line drawn
# with "画线" shows as a dotted yellow line and is kept in db\linelist.dat, "删线" takes it away
# from both, and the system menu's 工具 > 画线 and 清除线 do the same; F10 opens the warrant
# information window at the selected warrant; the quote board and the deal list fill and change
# with the pushes.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"

account=trader05
password=mouse789
begin_station_test "$account" "$password" --stations 1 --speed 30 --start 10:00 --warrants 40

start_client
child() { drv children "$1" | awk -F'\t' -v id="$2" '$1 == id { print $3 }'; }
chart=$(child "$main" 2002)
board=$(child "$main" 1002)
sales=$(child "$main" 1299)
[ -n "$chart" ] && [ -n "$board" ] && [ -n "$sales" ] || { fail "the main window lacks the chart, board or deal list"; finish; }
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers Escape
readout_gone() { ! drv find '*' KvReadOutWnd 1 >/dev/null 2>&1; }
list_caption="行情列表 - ESC键切换显示/隐藏"
readout_says() { local w; w=$(drv find '*' KvReadOutWnd 200) && drv get-text "$w" 0 | utf8 | grep -q "$1"; }
# Off the chart: the read-out goes with the mouse.
away() { xdotool mousemove 1270 1010; wait_until 50 readout_gone || true; }
away

# ---- Geometry, as the chart lays out a client of W x H --------------------------------------------
read -r cl ct cr cb <<<"$(drv rect "$chart")"
W=$((cr - cl))
H=$((cb - ct))
left=41
right=$((W - 34))
strip_top=$((H - 2 - 16))
above=$((strip_top - 1))
h4=$(awk -v a="$above" 'BEGIN { print int(a * 0.18) }')
h3=$(awk -v a="$above" -v h="$h4" 'BEGIN { print int((a - h) * 0.2) }')
h2=$(awk -v a="$above" -v h="$h4" -v g="$h3" 'BEGIN { print int((a - h - g) * 0.23) }')
pane4_top=$((strip_top - h4))
pane3_top=$((pane4_top - h3))
pane2_top=$((pane3_top - h2))
plot_top=26
plot_bottom=$((pane2_top - 11))
mid=$(((left + right) / 2))

shot() { drv capture "$chart" "$1.bmp" >/dev/null; }
rgb_lines() { sed -n 's/^[^:]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1,\2,\3/p'; }
colours() {  # file x y w h
  convert "$KV_OUT/$1.bmp" -crop "$4x$5+$2+$3" +repage -depth 8 -unique-colors txt:- | rgb_lines
}
pix() { convert "$KV_OUT/$1.bmp" -crop "1x1+$2+$3" +repage -depth 8 txt:- | rgb_lines; }
differ() {  # a b x y w h
  ! cmp -s <(convert "$KV_OUT/$1.bmp" -crop "$5x$6+$3+$4" +repage rgb:-) \
    <(convert "$KV_OUT/$2.bmp" -crop "$5x$6+$3+$4" +repage rgb:-)
}
plot_has() { shot "$1" && colours "$1" $((left + 2)) "$plot_top" $((right - left - 4)) $((plot_bottom - plot_top)) | grep -qx "$2"; }

price_shown() { plot_has chart-0 255,255,255; }
wait_until 300 price_shown || fail "no white price line in the main pane"

# ---- The read-out follows the mouse ----------------------------------------------------------------
mx=$((cl + right - 80))
my=$((ct + (plot_top + plot_bottom) / 2))
xdotool mousemove "$mx" "$my"
readout=
readout_shown() { readout=$(drv find '*' KvReadOutWnd 500) && [ -n "$readout" ]; }
if wait_until 50 readout_shown; then
  text=$(drv get-text "$readout" 0 | utf8)
  echo "read-out: $(echo "$text" | tr '\n' '|')"
  echo "$text" | grep -Eq '^时间 [0-9]{2}:[0-9]{2}:[0-9]{2}$' && echo "ok: the read-out shows the slot's time" ||
    fail "the read-out shows no time: $text"
  echo "$text" | grep -Eq '^价值: [0-9]+\.[0-9]{3}$' && echo "ok: the read-out shows a price" ||
    fail "the read-out shows no price: $text"
  read -r rl rt _ _ <<<"$(drv rect "$readout")"
  expect_eq "read-out beside the cursor" "$((mx + 20)) $((my + 10))" "$rl $rt"
  screenshot readout
  xdotool mousemove "$((mx - 40))" "$((my + 30))"
  moved_readout() { read -r nl _ _ _ <<<"$(drv rect "$readout")" && [ "$nl" == "$((mx - 20))" ]; }
  wait_until 50 moved_readout && echo "ok: the read-out follows the mouse" || fail "the read-out did not follow the mouse"
  # Another window takes the foreground while the pointer rests on the chart (Escape shows the quote
  # list, beside the pointer): the read-out goes with the foreground.
  xdotool key --clearmodifiers Escape
  if list_window=$(drv find "$list_caption" '#32770' 5000); then
    read -r ll lt lr lb <<<"$(drv rect "$list_window")"
    ((mx - 40 < ll || mx - 40 >= lr || my + 30 < lt || my + 30 >= lb)) || fail "the quote list stands under the pointer"
    wait_until 50 readout_gone && echo "ok: the read-out goes when another window takes the foreground" ||
      fail "the read-out stayed over the window that took the foreground"
    screenshot readout-foreground
    drv focus "$list_window" >/dev/null || true
    xdotool key --clearmodifiers Escape
  else
    fail "Escape did not show the quote list"
  fi
  drv focus "$main" >/dev/null || true
  xdotool mousemove "$mx" "$my"
  wait_until 50 readout_shown || fail "no read-out over the chart once the main window is in front again"
  xdotool mousemove 1270 1010
  wait_until 50 readout_gone && echo "ok: the read-out goes when the pointer leaves the chart" ||
    fail "the read-out stayed after the pointer left the chart"
else
  fail "no read-out window over the chart"
fi

# ---- A legend box hides its line ----------------------------------------------------------------------
away
wait_until 100 plot_has chart-avg 255,128,0 || fail "no orange average line to hide"
xdotool mousemove $((cl + left + 248 + 5)) $((ct + 7)) click 1
away
avg_gone() { ! plot_has chart-avg-off 255,128,0; }
wait_until 50 avg_gone && echo "ok: the legend click hid the average line" || fail "the average line is still drawn"
expect_eq "均线 switch follows the legend" 0 "$(drv get-check "$main" 1170)"
screenshot legend-off

# ---- Browse mode: Left ---------------------------------------------------------------------------------
grey_column() {  # file: the x of the cross-hair's vertical line: the column of pane 4 greyest over
  # 40 rows, since the market's own lines cross it here and there
  convert "$KV_OUT/$1.bmp" -crop "$((right - left))x40+$left+$((pane4_top + 20))" +repage -depth 8 txt:- |
    awk -F'[,:]' -v l="$left" '/\(128,128,128\)/ { n[$1]++ }
      END { for (x in n) if (n[x] > best) { best = n[x]; at = x } if (best >= 20) print at + l }'
}
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers Left
x1=
crosshair_x() { shot browse-1 && x1=$(grey_column browse-1) && [ -n "$x1" ]; }
if wait_until 50 crosshair_x; then
  echo "ok: Left shows the cross-hair at x $x1"
  xdotool key --clearmodifiers Left
  x2=
  stepped() { shot browse-2 && x2=$(grey_column browse-2) && [ -n "$x2" ] && ((x2 < x1)); }
  wait_until 50 stepped && echo "ok: Left moved the cross-hair back to x $x2" || fail "Left did not move the cross-hair back"
  screenshot browse
  # The quote list shows the browsed moment (its prices stay while the market moves on; the frames
  # that mark the warrants a push updated keep changing, so the picture is kept for a look, not
  # compared).
  xdotool key --clearmodifiers Escape
  if list_window=$(drv find "$list_caption" '#32770' 5000); then
    screenshot browse-quote-list
  else
    fail "Escape did not show the quote list"
  fi
  drv focus "$main" >/dev/null || true
  xdotool key --clearmodifiers Escape
else
  fail "Left showed no cross-hair"
fi
# A double click leaves browse mode: the cross-hair goes and the lists follow the market again.
xdotool mousemove $((cl + mid)) $((ct + plot_top + 40)) click --repeat 2 --delay 80 1
away
no_crosshair() { shot browse-3 && [ -z "$(grey_column browse-3)" ]; }
wait_until 50 no_crosshair && echo "ok: a double click left browse mode" || fail "the cross-hair stayed after a double click"

# ---- Drawing and deleting a line ------------------------------------------------------------------------
shot line-0
colours line-0 $((left + 2)) "$plot_top" $((right - left - 4)) $((plot_bottom - plot_top)) | grep -qx 255,255,0 &&
  fail "yellow in the main pane before a line is drawn"
draw_line() {  # how the drawing mode was entered
  xdotool mousemove $((cl + left + 100)) $((ct + plot_top + 30))
  wait_until 50 readout_says 左键点击主图 || fail "no hint to click the line's start after $1"
  xdotool mousedown 1
  xdotool mousemove $((cl + left + 200)) $((ct + plot_top + 60))
  xdotool mousemove $((cl + left + 300)) $((ct + plot_bottom - 30))
  xdotool mouseup 1
  away
}
drv click "$main" 1369 >/dev/null
expect_eq "画线 pressed" 1 "$(drv get-check "$main" 1369)"
draw_line 画线
line_shown() { plot_has line-1 255,255,0; }
wait_until 50 line_shown && echo "ok: the drawn line shows" || fail "no yellow line after drawing"
expect_eq "画线 released after the line" 0 "$(drv get-check "$main" 1369)"
screenshot line-drawn
line_records() { grep -ac '^L [0-9-]* [0-9]* [0-9.]* [0-9-]* [0-9]* [0-9.]* 0.000' "$app/db/linelist.dat" 2>/dev/null || true; }
line_kept() { [ "$(line_records)" = 1 ]; }
wait_until 50 line_kept && echo "ok: the line is kept in db\\linelist.dat" ||
  fail "db\\linelist.dat holds $(line_records) line records after drawing one"
drv click "$main" 1377 >/dev/null
line_gone() { ! plot_has line-2 255,255,0; }
wait_until 50 line_gone && echo "ok: 删线 removed the line" || fail "the line is still drawn after 删线"
no_line_kept() { [ "$(line_records)" = 0 ]; }
wait_until 50 no_line_kept || fail "db\\linelist.dat still holds a line after 删线"

# The same from the system menu: 工具 > 画线&Z enters the drawing mode as the button 1369 does (and
# presses it), 工具 > 清除线&C deletes the lines as the button 1377 does.
system_menu=$(child "$main" 1370)
menu_shown() { drv find '*' '#32768' 100 >/dev/null 2>&1; }
tool_command() {  # key check: 工具 > the item of that key, until the check holds
  local key=$1 bl bt br bb
  shift
  read -r bl bt br bb <<<"$(drv rect "$system_menu")"
  xdotool mousemove --sync $(((bl + br) / 2)) $(((bt + bb) / 2)) click 1
  wait_until 50 menu_shown || { fail "the system menu did not open"; return 1; }
  # The menu may show before its loop reads the keyboard: the keys go again while it stays up.
  local result=1
  for _ in 1 2 3; do
    xdotool key t "$key"
    if wait_until 20 "$@"; then
      result=0
      break
    fi
    menu_shown || break
  done
  # A grey item leaves the menu up.
  menu_shown && screenshot "tool-menu-$key" && xdotool key Escape Escape
  away
  return "$result"
}
line_mode_on() { [ "$(drv get-check "$main" 1369)" = 1 ]; }
if tool_command z line_mode_on; then
  echo "ok: 工具 > 画线 pressed 画线"
  draw_line "工具 > 画线"
  wait_until 50 line_shown && echo "ok: the line drawn from the menu shows" || fail "no yellow line after 工具 > 画线"
  wait_until 50 line_kept || fail "db\\linelist.dat holds $(line_records) line records after drawing one from the menu"
  tool_command c line_gone && echo "ok: 工具 > 清除线 removed the line" || fail "the line is still drawn after 工具 > 清除线"
  wait_until 50 no_line_kept || fail "db\\linelist.dat still holds a line after 工具 > 清除线"
else
  fail "工具 > 画线 of the system menu did not enter the drawing mode"
fi

# ---- The quote board and the deal list -----------------------------------------------------------------
# Taken from the X screen: under Wine the list box is not seen through the desktop's DC.
xshot() {  # name window
  local x0 y0 x1 y1
  read -r x0 y0 x1 y1 <<<"$(drv rect "$2")"
  import -display "$DISPLAY" -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$KV_OUT/$1.bmp"
}
xshot board-1 "$board"
xshot sales-1 "$sales"
convert "$KV_OUT/board-1.bmp" -depth 8 -unique-colors txt:- | rgb_lines | grep -qx 255,255,255 ||
  fail "the quote board shows no white text"
convert "$KV_OUT/board-1.bmp" -depth 8 -unique-colors txt:- | rgb_lines | grep -qx 0,160,0 &&
  convert "$KV_OUT/board-1.bmp" -depth 8 -unique-colors txt:- | rgb_lines | grep -qx 180,0,0 ||
  fail "the quote board shows no volume bars of both sides"
convert "$KV_OUT/sales-1.bmp" -depth 8 -unique-colors txt:- | rgb_lines | grep -Eqx '180,0,0|0,160,0' ||
  fail "the deal list shows no volume bars"
screenshot panels
board_changed() { xshot board-2 "$board" && ! cmp -s "$KV_OUT/board-1.bmp" "$KV_OUT/board-2.bmp"; }
wait_until 300 board_changed && echo "ok: the board changes with the pushes" || fail "the board did not change"
sales_changed() { xshot sales-2 "$sales" && ! cmp -s "$KV_OUT/sales-1.bmp" "$KV_OUT/sales-2.bmp"; }
wait_until 300 sales_changed && echo "ok: the deal list changes with the pushes" || fail "the deal list did not change"

# ---- Dragging pane 2's border ------------------------------------------------------------------------
target_y=$((pane2_top - 60))
xdotool mousemove $((cl + mid)) $((ct + pane2_top - 1))
wait_until 50 readout_says 按住鼠标左键 || fail "no drag hint over pane 2's border"
xdotool mousedown 1
xdotool mousemove $((cl + mid)) $((ct + pane2_top - 30))
xdotool mousemove $((cl + mid)) $((ct + target_y))
xdotool mouseup 1
away
expected_ratio=$(awk -v b="$pane3_top" -v y="$target_y" 'BEGIN { printf "%.4f", (b - y) / (b - 1) }')
border_moved() { shot chart-drag && [ "$(pix chart-drag $((mid + 7)) "$target_y")" == 224,224,224 ]; }
wait_until 50 border_moved && echo "ok: pane 2's top moved to y $target_y" || fail "pane 2's border did not follow the drag"
screenshot border-dragged

# ---- F10: the warrant information window --------------------------------------------------------------
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers F10
if info=$(drv find "权证资料" '#32770' 10000); then
  echo "ok: F10 opened the information window"
  screenshot warrant-info
  drv close "$info" >/dev/null
  drv wait-gone "$info" 5000 >/dev/null 2>&1 || true
else
  fail "F10 opened no information window"
fi

# ---- Exit keeps the dragged share ------------------------------------------------------------------
quit_client "$main_caption"
wait_until 300 kvex_gone || fail "the client did not end"
kvex_pid=
saved=$(grep -a "^Edit1215 = " "$app/ini/102.frm" | tr -d '\r' | sed 's/^Edit1215 = //')
awk -v s="$saved" -v e="$expected_ratio" 'BEGIN { d = s - e; exit !(s != "" && d < 0.01 && d > -0.01) }' &&
  echo "ok: pane 2's share $saved saved" || fail "pane 2's saved share is '$saved', not about $expected_ratio"

finish
