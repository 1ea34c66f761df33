# The trade settings dialog of the real kvex.exe, logged in to the real kvex-station: F12 opens it
# after a Yes to the question first;
# two steps are made through the step menu of the buy list (a click below the rows, then the
# keyboard F5 and the 400 ms delay), the title and AFTER are set and the close button writes
# ini\trade.cfg; after a restart the system menu's item opens it again with what was saved, and
# closing it with Esc writes the same file again.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"

account=trader03
password=trade789
begin_station_test "$account" "$password" --stations 1 --speed 30 --start 10:00 --warrants 40

main_caption="岚翎权证 - $station_name - 岚翎帐户:测试用户"
list_caption="行情列表 - ESC键切换显示/隐藏"
settings_caption="岚翎权证交易设置"

# The client up with its main window in front (sets main).
start_main_in_front() {
  start_kvex
  main=$(drv find "$main_caption" '#32770' 120000) || true
  [ -n "$main" ] || { fail "the main window did not come up"; screenshot no-main-window; finish; }
  # The news of the login and the quote list come up over the main window: out of the way first.
  if history=$(drv find "岚翎权证 - 升级历史" '#32770' 10000); then drv click "$history" 2 >/dev/null || true; fi
  if quotes=$(drv find "$list_caption" '#32770' 10000); then
    drv focus "$main" >/dev/null || true
    xdotool key --clearmodifiers Escape
  fi
}
# The question before the dialog: Yes.
answer_yes() {
  local question
  question=$(drv find "岚翎权证提醒您" '#32770' 10000) || { fail "the trade settings were opened without asking"; return 1; }
  drv click "$question" 6 >/dev/null
}
settings_shown() { settings=$(drv find "$settings_caption" '#32770' 100 2>/dev/null); }
settings_hidden() { ! drv find "$settings_caption" '#32770' 100 >/dev/null 2>&1; }
menu_open() { drv find '*' '#32768' 100 >/dev/null 2>&1; }
menu_closed() { ! menu_open; }
config() { tr -d '\r' <"$app/ini/trade.cfg" | utf8; }

# A click below the rows of a step list opens the step menu on a new empty step; keys pick the item.
edit_below_rows() {  # list-handle keys...
  local list=$1
  shift
  read -r l t r b <<<"$(drv rect "$list")"
  xdotool mousemove --sync $(((l + r) / 2)) $((b - 8)) click 1
  wait_until 50 menu_open || { fail "the step menu did not open"; return 1; }
  xdotool key "$@"
  wait_until 50 menu_closed || fail "the step menu did not close after its item"
}

# ---- First run: F12, two steps through the menu, title and AFTER, close ---------------------------
start_main_in_front
drv focus "$main" >/dev/null || true
xdotool key --clearmodifiers F12
answer_yes
wait_until 100 settings_shown || { fail "F12 did not open the trade settings"; screenshot no-settings; finish; }
buy_list=$(drv children "$settings" | awk -F'\t' '$1 == 1148 { print $3 }')
edit_below_rows "$buy_list" j 5
screenshot step-menu-done
edit_below_rows "$buy_list" y 4
drv set-text "$settings" 1258 网上交易 >/dev/null
drv click "$settings" 1264 >/dev/null
screenshot trade-settings
drv click "$settings" 2 >/dev/null
wait_until 50 settings_hidden || fail "设置完毕 did not close the trade settings"
saved=$(config)
expect_eq "saved settings" "$(printf '[SOFT]\nTITLE = 网上交易\nRETURN = 0\nAFTER = 1\n\n[BUY]\nSTEP_1 = key 116\nSTEP_2 = delay 400\n\n[SEL]')" "$saved"
quit_client "$main_caption"
wait "$kvex_pid" || true
kvex_pid=

# ---- Restart: the system menu's item opens what was saved; Esc writes it back unchanged -----------
start_main_in_front
system_menu=$(drv children "$main" | awk -F'\t' '$1 == 1370 { print $3 }')
read -r bl bt br bb <<<"$(drv rect "$system_menu")"
xdotool mousemove --sync $(((bl + br) / 2)) $(((bt + bb) / 2)) click 1
wait_until 50 menu_open || fail "the system menu did not open"
xdotool key 2
answer_yes
wait_until 100 settings_shown || { fail "the menu item did not open the trade settings"; finish; }
expect_eq "title read back" "网上交易" "$(drv get-text "$settings" 1258 | utf8)"
expect_eq "AFTER read back" "1" "$(drv get-check "$settings" 1264)"
screenshot trade-settings-restarted
# Read at the start: the file can go, and closing must write it again from what the dialog holds.
rm -f "$app/ini/trade.cfg"
drv focus "$settings" >/dev/null || true
xdotool key --clearmodifiers Escape
wait_until 50 settings_hidden || fail "Esc did not close the trade settings"
[ -f "$app/ini/trade.cfg" ] || fail "Esc did not write the settings"
expect_eq "settings after a restart and Esc" "$saved" "$(config)"
quit_client "$main_caption"
wait "$kvex_pid" || true
kvex_pid=

finish
