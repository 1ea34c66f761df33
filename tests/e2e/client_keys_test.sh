# kvex.exe's hot keys, tray icon and keyboard wizard, logged in to the real kvex-station: the tray
# icon is in the notification area while the main window lives; the three hot keys are held
# system-wide from the start; the boss key hides the main window with the windows on screen beside
# it and brings back exactly those (and, with its option, the tray icon too); the quote and warning
# window keys bring up the quote list; the hot key dialog opens from the system menu, and a key
# cleared there with Backspace stays cleared after reopening and after a restart; the tray icon's
# menu and a click on it bring the main window back as the boss key does; digits typed on
# the main window bring up the keyboard wizard, and Enter takes its selected warrant.
#
# Wine on X11 grabs no keys for the whole system, so the hot keys are pressed by posting the
# system's hot-key message of each registered combination to the main window.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"

account=trader03
password=keys9012
begin_station_test "$account" "$password" --stations 1 --speed 10 --start 10:00 --warrants 40

# The upgrade history stays away unless there is news: it is not what this test looks at.
printf '[CtrlData]\r\nButton1104 = 0\r\nButton1105 = 0\r\n' >"$app/ini/165.frm"

main_caption="岚翎权证 - $station_name - 岚翎帐户:测试用户"
list_caption="行情列表 - ESC键切换显示/隐藏"
hotkey_caption="岚翎权证快捷键设置"

# System modifier flags and keys of the defaults: Ctrl+Alt (3) with D, S and W.
ctrl_alt=3
key_d=0x44
key_s=0x53
key_w=0x57

visible() { [ "$(drv visible "$1")" == 1 ]; }
hidden() { [ "$(drv visible "$1")" == 0 ]; }
taken() { [ "$(drv hotkey-taken "$1" "$2")" == taken ]; }
free() { [ "$(drv hotkey-taken "$1" "$2")" == free ]; }
tray_is() { [ "$(drv tray "$main" 1212)" == "$1" ]; }
main_key() { xdotool key --clearmodifiers "$1"; }

# What the main window did not do can only be seen once it has handled what was posted to it: a
# command posted behind those messages (the candle switch's menu item) is carried out after them,
# so once the switch has flipped, their effects, or their lack, are final. The switch is put back.
main_caught_up() {
  local before
  before=$(drv get-check "$main" 1203)
  candles_flipped() { [ "$(drv get-check "$main" 1203)" != "$before" ]; }
  candles_back() { [ "$(drv get-check "$main" 1203)" == "$before" ]; }
  drv command "$main" 111 >/dev/null || { fail "could not post the candle switch's command"; return 1; }
  wait_until 50 candles_flipped || { fail "the main window did not carry out a command posted to it"; return 1; }
  drv command "$main" 111 >/dev/null || true
  wait_until 50 candles_back || fail "the candle switch did not go back"
}

start_kvex
main=$(drv find "$main_caption" '#32770' 120000) || true
[ -n "$main" ] || { fail "the main window did not come up"; screenshot no-main-window; finish; }
quotes=$(drv find "$list_caption" '#32770' 30000) || true
[ -n "$quotes" ] || { fail "the quote list window did not come up"; screenshot no-quote-list; finish; }
list=$(drv children "$quotes" | awk -F'\t' '$2 == "SysListView32" { print $3; exit }')
read -r ll lt lr _ <<<"$(drv rect "$list")"
rows_shown() { colours_in "$ll" $((lt + 20)) $((lr - ll)) 120 | has_colour red; }
wait_until 100 rows_shown || fail "no quote rows after the login"

# ---- The tray icon and the hot keys from the start ------------------------------------------------
wait_until 50 tray_is present || fail "the tray icon is not in the notification area"
drv mouse 1270 1010 >/dev/null
screenshot started
taken $ctrl_alt $key_d || fail "the boss key Ctrl+Alt+D is not held at the start"
taken $ctrl_alt $key_s || fail "the quote window key Ctrl+Alt+S is not held at the start"
taken $ctrl_alt $key_w || fail "the warning window key Ctrl+Alt+W is not held at the start"

# ---- The boss key hides the main window with the quote list, and brings both back ----------------
boss() { drv hotkey "$main" kvhotboss $ctrl_alt $key_d >/dev/null || fail "no hot-key atom kvhotboss"; }
boss
wait_until 50 hidden "$main" || fail "the boss key did not hide the main window"
wait_until 50 hidden "$quotes" || fail "the boss key left the always-on-top quote list on screen"
screenshot boss-hidden
tray_is present || fail "the boss key took the tray icon without its option"
boss
wait_until 50 visible "$main" || fail "the boss key did not bring the main window back"
wait_until 50 visible "$quotes" || fail "the boss key did not bring the quote list back"
# The top row painted again: the "行情1" button is more than its black background.
top_row_painted() { [ "$(colours_in 630 24 40 12 | wc -l)" -gt 1 ]; }
wait_until 50 top_row_painted || fail "the main window's top row was not painted after the boss key"
wait_until 50 rows_shown || fail "the quote list is not on screen after the boss key brought it back"
screenshot boss-restored

# Brought back from the tray icon instead (Wine shows it in a window of its own at the top left,
# bare once the boss key has hidden the client's windows): its menu's "主窗口" and a left click.
tray_click() {  # xdotool button
  local tray tl tt tr tb
  tray=$(drv find "Wine System Tray" '*' 5000) || { fail "no notification area window"; return 1; }
  read -r tl tt tr tb <<<"$(drv rect "$tray")"
  xdotool mousemove --sync $((tl + 12)) $((tb - 13)) click "$1"
}
boss
wait_until 50 hidden "$main" || fail "the boss key did not hide the main window"
tray_click 3
if tray_menu=$(drv find '*' '#32768' 5000); then
  screenshot tray-menu
  read -r ml mt _ _ <<<"$(drv rect "$tray_menu")"
  xdotool mousemove --sync $((ml + 40)) $((mt + 10)) click 1  # the first item, 主窗口(&M)
  wait_until 50 visible "$main" || fail "主窗口 of the tray menu did not show the main window"
  wait_until 50 rows_shown || fail "主窗口 of the tray menu did not bring back the quote list the boss key hid"
else
  fail "a right click on the tray icon opened no menu"
fi
xdotool mousemove --sync 1270 1010
boss
wait_until 50 hidden "$main" || fail "the boss key did not hide the main window"
tray_click 1
wait_until 50 visible "$main" || fail "a click on the tray icon did not show the main window"
wait_until 50 rows_shown || fail "a click on the tray icon did not bring back the quote list the boss key hid"
xdotool mousemove --sync 1270 1010

# A quote list hidden before stays hidden: the boss key brings back only what it hid.
drv focus "$main" >/dev/null || true
main_key Escape
wait_until 50 hidden "$quotes" || fail "Esc did not hide the quote list"
boss
wait_until 50 hidden "$main" || fail "the boss key did not hide the main window the second time"
boss
wait_until 50 visible "$main" || fail "the boss key did not bring the main window back the second time"
main_caught_up
hidden "$quotes" || fail "the boss key brought back a quote list that was hidden before"

# ---- The quote window key and the warning window key bring up the quote list --------------------
drv hotkey "$main" kvhothqlist $ctrl_alt $key_s >/dev/null || fail "no hot-key atom kvhothqlist"
wait_until 50 visible "$quotes" || fail "the quote window key did not show the quote list"
drv focus "$main" >/dev/null || true
main_key Escape
wait_until 50 hidden "$quotes" || fail "Esc did not hide the quote list"
drv hotkey "$main" kvhotwarnlist $ctrl_alt $key_w >/dev/null || fail "no hot-key atom kvhotwarnlist"
wait_until 50 visible "$quotes" || fail "the warning window key did not show the quote list"

# ---- The keyboard wizard ------------------------------------------------------------------------------
wizard_shown() { wizard=$(drv find "键盘精灵" '#32770' 100 2>/dev/null); }
wizard_gone() { ! drv find "键盘精灵" '#32770' 100 >/dev/null 2>&1; }
candles=$(drv get-check "$main" 1203)
drv focus "$main" >/dev/null || true
# A digit that names several warrants: the wizard comes up with them.
entries=
for digit in 1 2 3 5 6 7 8 9 4 0; do
  main_key "$digit"
  if wait_until 20 wizard_shown; then
    entries=$(drv list-items "$wizard" 1148 | utf8)
    [ "$(printf '%s\n' "$entries" | grep -c .)" -ge 2 ] && break
    main_key Escape
    wait_until 20 wizard_gone || true
  fi
  entries=
done
if [ -n "$entries" ]; then
  echo "wizard entries after $digit: $(printf '%s' "$entries" | tr '\n' '|')"
  expect_eq "the wizard's text" "$digit" "$(drv get-text "$wizard" 1207)"
  read -r wl wt wr wb <<<"$(drv rect "$wizard")"
  read -r _ _ mr mb <<<"$(drv rect "$main")"
  expect_eq "the wizard at the main window's bottom-right corner" "$mr $mb" "$wr $wb"
  screenshot wizard
  second=$(printf '%s\n' "$entries" | sed -n 2p | cut -d' ' -f1)
  main_key Down
  main_key Return
  wait_until 50 wizard_gone || fail "Enter did not hide the wizard"
  code_is_second() { drv get-text "$main" 1202 | grep -q "$second\$"; }
  wait_until 50 code_is_second || fail "Enter did not select the wizard's entry $second ($(drv get-text "$main" 1202))"
  expect_eq "Enter with the wizard shown leaves the candle switch" "$candles" "$(drv get-check "$main" 1203)"
  screenshot wizard-taken
  # Backspace takes the last character away; the wizard hides with its text.
  main_key "$digit"
  wait_until 20 wizard_shown || fail "the wizard did not come up again"
  main_key BackSpace
  wait_until 50 wizard_gone || fail "Backspace on the only character did not hide the wizard"
else
  fail "no digit brought up the wizard with several warrants"
  screenshot no-wizard
fi

# ---- The hot key dialog from the system menu ------------------------------------------------------
open_hotkeys() {
  local menu_button bl bt br bb
  drv focus "$main" >/dev/null || true
  # The quote list window lies over the top row: out of the way first.
  if visible "$quotes"; then
    main_key Escape
    wait_until 50 hidden "$quotes" || fail "Esc did not hide the quote list"
  fi
  menu_button=$(drv children "$main" | awk -F'\t' '$1 == 1370 { print $3 }')
  read -r bl bt br bb <<<"$(drv rect "$menu_button")"
  # A click that lands while Wine still hands the activation over is lost: the button is clicked
  # again, and a menu that never comes says which windows stood at the time.
  local click opened=
  for click in 1 2 3; do
    drv focus "$main" >/dev/null || true
    xdotool mousemove --sync $(((bl + br) / 2)) $(((bt + bb) / 2)) click 1
    drv find '*' '#32768' 5000 >/dev/null && { opened=1; break; }
    echo "the system menu did not open at click $click; top-level windows:"
    drv tree 2>/dev/null | head -20 || true
  done
  [ -n "$opened" ] || { screenshot system-menu-missing; fail "the system menu did not open"; return 1; }
  screenshot system-menu
  # The menu may show before its loop reads the keyboard: the key is pressed again while the menu
  # stays up without the dialog.
  local try
  hotkeys=
  for try in 1 2 3; do
    xdotool key s
    hotkeys=$(drv find "$hotkey_caption" '#32770' 4000) && break
    drv find '*' '#32768' 100 >/dev/null 2>&1 || break
  done
  xdotool mousemove --sync 1270 1010
  [ -n "$hotkeys" ] || hotkeys=$(drv find "$hotkey_caption" '#32770' 6000) ||
    { fail "热键设置 did not open the hot key dialog"; return 1; }
}
hotkey_dialog_gone() { ! drv find "$hotkey_caption" '#32770' 100 >/dev/null 2>&1; }

# With its option on, the boss key takes the tray icon along and gives it back.
if open_hotkeys; then
  screenshot hotkey-dialog
  expect_eq "the boss key's default" "0x6 0x44" "$(drv hotkey-of "$hotkeys" 1156)"
  expect_eq "the quote window key's default" "0x6 0x53" "$(drv hotkey-of "$hotkeys" 1158)"
  expect_eq "the warning window key's default" "0x6 0x57" "$(drv hotkey-of "$hotkeys" 1159)"
  drv click "$hotkeys" 1369 >/dev/null
  drv click "$hotkeys" 1 >/dev/null
  wait_until 50 hotkey_dialog_gone || fail "应  用 did not close the hot key dialog"
  boss
  wait_until 50 hidden "$main" || fail "the boss key did not hide the main window with the tray option"
  wait_until 50 tray_is absent || fail "the boss key with its option left the tray icon"
  screenshot boss-hidden-with-tray
  boss
  wait_until 50 visible "$main" || fail "the boss key did not bring the main window back with the tray option"
  wait_until 50 tray_is present || fail "the boss key did not bring the tray icon back"
fi

# Backspace clears the boss key; applied, it is let go and stays cleared.
if open_hotkeys; then
  drv key "$hotkeys" 1156 8 >/dev/null
  expect_eq "Backspace clears the boss key" "0x0 0x0" "$(drv hotkey-of "$hotkeys" 1156)"
  screenshot hotkey-cleared
  drv click "$hotkeys" 1 >/dev/null
  wait_until 50 hotkey_dialog_gone || fail "应  用 did not close the hot key dialog"
  wait_until 50 free $ctrl_alt $key_d || fail "the cleared boss key is still held"
  taken $ctrl_alt $key_s || fail "the quote window key was let go with the boss key"
  drv hotkey "$main" kvhotboss $ctrl_alt $key_d >/dev/null || true
  main_caught_up
  visible "$main" || fail "the old boss combination still hides the main window"
fi
if open_hotkeys; then
  expect_eq "the cleared boss key after reopening" "0x0 0x0" "$(drv hotkey-of "$hotkeys" 1156)"
  drv click "$hotkeys" 2 >/dev/null
  wait_until 50 hotkey_dialog_gone || fail "返  回 did not close the hot key dialog"
fi
grep -aq '^msctls_hotkey321156 = 0' "$app/ini/185.frm" || fail "185.frm does not keep the boss key cleared"

# ---- Closing: the tray icon and the keys go with the main window -----------------------------------
quit_client "$main_caption"
wait_until 300 kvex_gone || fail "the client did not end"
kvex_pid=
free $ctrl_alt $key_s || fail "the quote window key is still held after the exit"

# ---- A restart: the cleared key stays cleared, the others are held again -----------------------------
start_kvex
main=$(drv find "$main_caption" '#32770' 120000) || true
quotes=$(drv find "$list_caption" '#32770' 30000) || true
if [ -n "$main" ] && [ -n "$quotes" ]; then
  wait_until 50 tray_is present || fail "no tray icon after the restart"
  taken $ctrl_alt $key_s || fail "the quote window key is not held after the restart"
  free $ctrl_alt $key_d || fail "the cleared boss key is held again after the restart"
  if open_hotkeys; then
    expect_eq "the cleared boss key after the restart" "0x0 0x0" "$(drv hotkey-of "$hotkeys" 1156)"
    drv click "$hotkeys" 2 >/dev/null
    wait_until 50 hotkey_dialog_gone || true
  fi
  quit_client "$main_caption"
  wait_until 300 kvex_gone || fail "the client did not end after the restart"
else
  fail "the main window or the quote list did not come up after the restart"
fi
kvex_pid=

finish
