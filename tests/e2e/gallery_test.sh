# The gallery test program seen from outside: its skin, its password box, its bitmap buttons, its
# link label, the GDI objects across repaints, and its form file across two starts.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"

app=$KV_OUT/app
mkdir -p "$app"
cp "$KV_UI_GALLERY" "$app/ui_gallery.exe"

gallery_pid=
start_gallery() {
  (cd "$app" && exec "${WINE_RUN[@]}" ui_gallery.exe) &
  gallery_pid=$!
  hwnd=$(drv find "kvex ui gallery" '*' 30000)
  [ -n "$hwnd" ] || { fail "the gallery did not come up"; finish; }
}
stop_gallery() {
  drv close "$hwnd"
  wait "$gallery_pid"
}

# ---- First start: what a person sees ----------------------------------------------------------
start_gallery
drv children "$hwnd" >"$KV_OUT/children.txt"
read -r left top right bottom <<<"$(drv rect "$hwnd")"
control_rect() { drv rect "$(awk -F'\t' -v id="$1" '$1 == id { print $3 }' "$KV_OUT/children.txt")"; }
screenshot first-start

# Background colour at two empty places of the client area (near the lower corners).
expect_eq "background lower left" "255 220 220" "$(drv pixel "$hwnd" 12 $((bottom - top - 10)))"
expect_eq "background lower right" "255 220 220" "$(drv pixel "$hwnd" $((right - left - 12)) $((bottom - top - 10)))"

# Bitmap buttons: the top border of the default face on the default button, the normal face on the
# other one.
read -r bl bt _ _ <<<"$(control_rect 1003)"
expect_eq "default button face" "120 40 40" "$(drv pixel screen $((bl + 20)) "$bt")"
read -r gl gt _ _ <<<"$(control_rect 1008)"
expect_eq "normal button face" "176 96 96" "$(drv pixel screen $((gl + 20)) "$gt")"

# Static texts lie on the dialog colour, and the Chinese title is drawn (dark text pixels).
read -r tl tt tr tb <<<"$(control_rect 1001)"
title_colours=$(colours_in "$tl" "$tt" $((tr - tl)) $((tb - tt)))
grep -qx "255,220,220" <<<"$title_colours" || fail "the title's background is not the dialog colour"
has_colour dark <<<"$title_colours" || fail "the title shows no text"

# The password box: another program reads nothing, while ordinary controls read normally; the
# program's own read gets the password.
expect_eq "title read from outside" "岚翎权证 界面样例" "$(drv get-text "$hwnd" 1001 | iconv -f GBK -t UTF-8)"
expect_eq "password read from outside" "" "$(drv get-text "$hwnd" 1005)"
drv click "$hwnd" 1003
expect_eq "password read by the program" "own read: 9" "$(drv get-text "$hwnd" 1006)"

# The link label: red under the mouse, and a click reaches the dialog.
read -r ll lt lr lb <<<"$(control_rect 1002)"
colours_in "$ll" "$lt" $((lr - ll)) $((lb - lt)) | has_colour blue || fail "the link is not blue"
xdotool mousemove --sync $(((ll + lr) / 2)) $(((lt + lb) / 2))
link_is_red() { colours_in "$ll" "$lt" $((lr - ll)) $((lb - lt)) | has_colour red; }
wait_until 50 link_is_red || fail "the hovered link is not red"
screenshot link-hovered
xdotool click 1
expect_eq "link clicks" "1" "$(drv get-text "$hwnd" 1010)"
xdotool mousemove --sync 1200 1000

# GDI objects stay flat over a thousand repaints of the whole dialog.
drv click "$hwnd" 1008
before=$(drv get-text "$hwnd" 1009)
drv repaint "$hwnd" 1000
drv click "$hwnd" 1008
after=$(drv get-text "$hwnd" 1009)
expect_eq "GDI objects after 1000 repaints (before: $before)" "$before" "$after"

# ---- The form file: check box and place come back ---------------------------------------------
expect_eq "check box at first start (default -1)" "0" "$(drv get-check "$hwnd" 1007)"
drv click "$hwnd" 1007
drv move "$hwnd" 300 200
stop_gallery
grep -q '^Button1007 = 1' "$app/ini/900.frm" || fail "the check box is not in the form file"
cp "$app/ini/900.frm" "$KV_OUT/900-first.frm"

start_gallery
read -r left top _ _ <<<"$(drv rect "$hwnd")"
expect_eq "place after restart" "300 200" "$left $top"
expect_eq "check box after restart" "1" "$(drv get-check "$hwnd" 1007)"
screenshot second-start

# A place far off the screen comes back held on it: left at screen width - 100.
drv move "$hwnd" 5000 200
stop_gallery
start_gallery
read -r left top _ _ <<<"$(drv rect "$hwnd")"
expect_eq "place saved at x 5000" "1180 200" "$left $top"
stop_gallery

finish
