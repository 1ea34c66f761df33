# kvex.exe's chart on a live market from the real kvex-station: the chart window (child 2002 of
# the main window) shows the selected warrant, with the pixels the chart's rules fix: the frame
# and the pane separators at the heights of the default shares, the light-grey 9:30 line on the
# left edge with the day of the month in red, red hour labels and light-grey half-hour labels, the
# 3-pixel dark red zero line, a white price line that moves as quotes arrive. Choosing another
# warrant, trend, period, indicator, candles (F5) and the zoom buttons changes the picture; the
# zoom buttons work only in "实用模式"; closing keeps the zoom and the pane shares in ini\102.frm.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"

account=trader04
password=chart789
begin_station_test "$account" "$password" --stations 1 --speed 30 --start 10:00 --warrants 40

start_client
chart=$(drv children "$main" | awk -F'\t' '$1 == 2002 { print $3 }')
[ -n "$chart" ] || { fail "the main window has no chart (child 2002)"; finish; }
# The quote list window stays above the main window: out of the way of the screenshots.
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers Escape
drv mouse 1270 1010 >/dev/null

# ---- Geometry: the chart's rules for a client of W x H (the chart window has no border) ----------
read -r cl ct cr cb <<<"$(drv rect "$chart")"
W=$((cr - cl))
H=$((cb - ct))
left=41
right=$((W - 34))
top=1
strip_top=$((H - 2 - 16))
above=$((strip_top - top))
h4=$(awk -v a="$above" 'BEGIN { print int(a * 0.18) }')
h3=$(awk -v a="$above" -v h="$h4" 'BEGIN { print int((a - h) * 0.2) }')
h2=$(awk -v a="$above" -v h="$h4" -v g="$h3" 'BEGIN { print int((a - h - g) * 0.23) }')
pane4_top=$((strip_top - h4))
pane3_top=$((pane4_top - h3))
pane2_top=$((pane3_top - h2))
main_bottom=$pane2_top
plot_top=$((top + 25))
plot_bottom=$((main_bottom - 11))
mid=$(((left + right) / 2))
echo "chart ${W}x${H}: main 1..$main_bottom, pane 3 from $pane3_top, pane 4 from $pane4_top, strip from $strip_top"

# The chart as it is on the screen (a window of another process cannot be asked to print itself
# into this one's DC under Wine; nothing lies above the chart).
shot() { drv capture "$chart" "$1.bmp" >/dev/null; }
# "r,g,b" lines of ImageMagick's pixel enumeration ("x,y: (r,g,b)  #RRGGBB  name").
rgb_lines() { sed -n 's/^[^:]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1,\2,\3/p'; }
# "r,g,b" of a pixel of a picture.
pix() {  # file x y
  convert "$KV_OUT/$1.bmp" -crop "1x1+$2+$3" +repage -depth 8 txt:- | rgb_lines
}
# The distinct colours of a rectangle of a picture.
colours() {  # file x y w h
  convert "$KV_OUT/$1.bmp" -crop "$4x$5+$2+$3" +repage -depth 8 -unique-colors txt:- | rgb_lines
}
has_exact() { grep -qx "$1"; }
# Two pictures differ within a rectangle.
differ() {  # a b x y w h
  ! cmp -s <(convert "$KV_OUT/$1.bmp" -crop "$5x$6+$3+$4" +repage rgb:-) \
    <(convert "$KV_OUT/$2.bmp" -crop "$5x$6+$3+$4" +repage rgb:-)
}
expect_pixel() {  # what file x y colour
  local got
  got=$(pix "$2" "$3" "$4")
  [ "$got" == "$5" ] && echo "ok: $1" || fail "$1: pixel $3,$4 is $got, not $5"
}

# ---- The selected warrant's intraday chart, "一日走势" -------------------------------------------
price_shown() { shot chart-0 && colours chart-0 $((left + 2)) "$plot_top" $((right - left - 4)) $((plot_bottom - plot_top)) | has_exact 255,255,255; }
wait_until 200 price_shown || fail "no white price line in the main pane"
screenshot chart-one-day
shot chart-a
expect_eq "trend" "一日走势" "$(drv get-text "$main" 1207 | utf8)"
expect_pixel "frame left of the area" chart-a $((left - 1)) $(((plot_top + plot_bottom) / 2)) 224,224,224
# (The frame's top row lies under the main window's top row of controls.)
expect_pixel "frame right of the area" chart-a "$right" $((pane4_top + 30)) 224,224,224
expect_pixel "pane 2's top separator" chart-a $((mid + 7)) "$pane2_top" 224,224,224
expect_pixel "pane 3's top separator" chart-a $((mid + 7)) "$pane3_top" 224,224,224
expect_pixel "pane 4's top separator" chart-a $((mid + 7)) "$pane4_top" 224,224,224
expect_pixel "the market headers' strip" chart-a $((right - 3)) $((strip_top + 14)) 32,32,32
# 9:30 lies on the left edge in one-day mode: a light-grey line through every pane (in the main
# pane a pointer label of the day's high or low may cross it: most of its pixels, there).
for y in $((pane2_top + 20)) $((pane3_top + 30)) $((pane4_top + 40)); do
  expect_pixel "9:30 line at y $y" chart-a "$left" "$y" 224,224,224
done
grey_rows=$(convert "$KV_OUT/chart-a.bmp" -crop "1x$((plot_bottom - plot_top))+$left+$plot_top" +repage -depth 8 txt:- |
  rgb_lines | grep -cx 224,224,224)
if ((grey_rows * 100 >= (plot_bottom - plot_top) * 85)); then
  echo "ok: 9:30 line through the main pane ($grey_rows of $((plot_bottom - plot_top)) rows)"
else
  fail "9:30 line: only $grey_rows of $((plot_bottom - plot_top)) rows of the main pane are light grey"
fi
colours chart-a $((left + 2)) $((main_bottom - 11)) 28 12 | has_colour red || fail "no red day of the month beside the 9:30 line"
# The slots of 30 seconds: 10:30 (an hour mark by trading time) in red, 10:00 in light grey.
slot_x() { awk -v r="$right" -v l="$left" -v s="$1" 'BEGIN { w = (r - l - 1.1) / 480; print int(r - 1 - (14400 - s) / 30 * w + 0.4) }'; }
x1030=$(slot_x 3600)
x1000=$(slot_x 1800)
expect_pixel "10:30 grid line in dark red" chart-a "$x1030" $((plot_top + 3)) 128,0,0
colours chart-a $((x1030 - 14)) $((main_bottom - 11)) 30 13 | has_colour red || fail "the 10:30 label is not red"
colours chart-a $((x1000 - 14)) $((main_bottom - 11)) 30 13 | awk -F, '$1 > 150 && $1 == $2 && $2 == $3 { f = 1 } END { exit !f }' ||
  fail "the 10:00 label is not light grey"
# The zero line: a band of three dark red rows across the main pane, in the right part (where no
# quote of the morning has been drawn yet), the same rows in two columns 5 pixels apart (so that
# no vertical grid line, one pixel wide, passes for it).
band_y=
dark_red_column() {  # x: "1" or "0" per row of the plot
  convert "$KV_OUT/chart-a.bmp" -crop "1x$((plot_bottom - plot_top))+$1+$plot_top" +repage -depth 8 txt:- |
    rgb_lines | awk '{ print ($0 == "128,0,0") ? 1 : 0 }' | tr -d '\n'
}
band() {
  local a b i
  a=$(dark_red_column $((right - 60)))
  b=$(dark_red_column $((right - 55)))
  for ((i = 0; i + 2 < ${#a}; i++)); do
    if [ "${a:i:3}" == 111 ] && [ "${b:i:3}" == 111 ]; then
      band_y=$((plot_top + i + 1))
      return 0
    fi
  done
  return 1
}
band && echo "ok: zero band around y $band_y" || fail "no 3-pixel dark red zero line in the main pane"

# ---- Quotes arrive: the price line moves ---------------------------------------------------------
moved() { shot chart-b && differ chart-a chart-b "$left" "$plot_top" $((right - left)) $((plot_bottom - plot_top)); }
wait_until 200 moved || fail "the main pane did not change in 20 seconds of a live market"
screenshot chart-moved

# ---- Another warrant: PgDn in the quote list's key map ---------------------------------------------
code_before=$(drv get-text "$main" 1202 | tr -d '\n')
shot chart-a
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers Next
other_warrant() { [ "$(drv get-text "$main" 1202 | tr -d '\n')" != "$code_before" ]; }
wait_until 50 other_warrant || fail "PgDn did not select another warrant"
shot chart-b
differ chart-a chart-b 0 0 "$W" "$main_bottom" || fail "the chart did not change with the warrant"
screenshot chart-other-warrant

# ---- The main window's controls change the picture -------------------------------------------------
control_of() { drv children "$main" | awk -F'\t' -v id="$1" '$1 == id { print $3 }'; }
enabled() { (( !($(drv style "$(control_of "$1")" | cut -d' ' -f1) & 0x08000000) )); }
changes() {  # what control index
  shot chart-a
  drv select "$main" "$2" "$3" >/dev/null || { fail "could not choose $1"; return; }
  picture_changed() { shot chart-b && differ chart-a chart-b 0 0 "$W" "$H"; }
  wait_until 50 picture_changed && echo "ok: $1 changes the picture" || fail "$1 did not change the picture"
}
enabled 1333 && fail "the zoom button works outside 实用模式"
changes "三日走势" 1207 5
screenshot chart-three-days
changes "实用模式" 1207 0
enabled 1333 || fail "the zoom button is disabled in 实用模式"
shot chart-a
drv click "$main" 1333 >/dev/null
zoomed() { shot chart-b && differ chart-a chart-b "$left" "$plot_top" $((right - left)) $((plot_bottom - plot_top)); }
wait_until 50 zoomed || fail "＋ did not zoom the chart"
screenshot chart-zoomed
changes "60秒" 1205 1
changes "KDJ" 1210 2
screenshot chart-kdj
changes "BOLL" 1210 3
changes "叠加 正股" 1212 4
screenshot chart-boll-overlay
# F5: candles instead of the price line, rising ones outlined in light red, falling ones filled in
# light cyan.
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers F5
candles() {
  shot chart-c &&
    colours chart-c "$left" "$plot_top" $((right - left)) $((plot_bottom - plot_top)) >"$KV_OUT/candle-colours.txt" &&
    grep -qx 255,81,82 "$KV_OUT/candle-colours.txt" && grep -qx 82,255,255 "$KV_OUT/candle-colours.txt"
}
wait_until 50 candles || fail "F5 did not draw candles"
[ "$(drv get-check "$main" 1203)" == 1 ] || fail "F5 did not tick K线"
screenshot chart-candles

# ---- Closing keeps the zoom and the pane shares ----------------------------------------------------
quit_client "$main_caption"
wait_until 300 kvex_gone || fail "the client did not end"
kvex_pid=
frm() { grep -a "^$1 = " "$app/ini/102.frm" | tr -d '\r' | sed "s/^$1 = //"; }
expect_eq "saved zoom" "3" "$(frm Edit1201)"
expect_eq "saved share of pane 2" "0.23" "$(frm Edit1215)"
expect_eq "saved share of pane 3" "0.2" "$(frm Edit1218)"
expect_eq "saved share of pane 4" "0.18" "$(frm Edit1219)"

finish
