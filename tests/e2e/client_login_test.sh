# kvex.exe against the real kvex-station: a typed login, the station list and the station login;
# the already-running text of a second start; the automatic login with the remembered password;
# screenshots of the login dialog and the station list with their colours checked.
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"
make_app

# ---- No server: the connect error with the offer of the network settings -----------------------
port=$(unused_port) || { fail "no unused loopback port found"; finish; }
write_login_port "$port"
start_kvex
nobody_pid=$kvex_pid
kvex_pid=
box=$(drv find "岚翎权证" '#32770' 60000) || true
# The progress window carries the same caption and class while the client connects: take the
# window that has the box's button 1, finding again until the box is up.
box_up() { box=$(drv find "岚翎权证" '#32770' 2000) && [ -n "$(drv get-text "$box" 1 2>/dev/null)" ]; }
wait_until 100 box_up || true
if [ -n "$box" ]; then
  # The captioned box: its OK and Cancel buttons carry "网络设置" and "退  出".
  expect_eq "first button caption" "网络设置" "$(drv get-text "$box" 1 | iconv -f GBK -t UTF-8)"
  expect_eq "second button caption" "退  出" "$(drv get-text "$box" 2 | iconv -f GBK -t UTF-8)"
  screenshot connect-failed
  if click_until_gone "$box" 2 "$nobody_pid"; then
    wait "$nobody_pid" && rc=0 || rc=$?
    expect_eq "quitting after a failed connect ends silently" "0" "$rc"
  else
    fail "the client did not quit from the connect error box"
    kill "$nobody_pid" 2>/dev/null || true
  fi
else
  fail "no box after a failed connect"
fi

# ---- The station, with one account ------------------------------------------------------------
account=trader01
password=pass1234
start_station "$account" "$password" --stations 2
trap stop_started EXIT
station_logins() { grep -c "logged in, push port" "$KV_OUT/station.log" || true; }

# A window found by its caption can still be making its controls: the control is waited for.
control_rect() {  # dialog id
  local control=
  control_made() {
    control=$(drv children "$1" | awk -F'\t' -v id="$2" '$1 == id { print $3 }')
    [ -n "$control" ]
  }
  wait_until 50 control_made "$1" "$2" || true
  drv rect "$control"
}
# The dialog's own colour at an empty place: between the left button and the OK button.
background_left_of_ok() {  # dialog
  local l t r b
  read -r l t r b <<<"$(control_rect "$1" 1)"
  drv pixel screen $((l - 12)) $(((t + b) / 2))
}

login_caption="岚翎权证 - 用户登陆"
site_caption="岚翎权证 - 选择行情主站 - 岚翎帐户:测试用户"
main_caption="岚翎权证 - 岚翎模拟主站一 - 岚翎帐户:测试用户"

# ---- First start: the login dialog --------------------------------------------------------------
start_kvex
login=$(drv find "$login_caption" '#32770' 60000) || true
[ -n "$login" ] || { fail "the login dialog did not come up"; finish; }
# The default button wears the default face (its top border), the others the normal one. The
# dialog is looked at once it has painted its buttons.
read -r bl bt _ _ <<<"$(control_rect "$login" 1)"
default_face() { [ "$(drv pixel screen $((bl + 20)) "$bt")" == "120 40 40" ]; }
wait_until 100 default_face || fail "the login button does not wear the default face"
screenshot login-dialog
expect_eq "login dialog background" "255 220 220" "$(background_left_of_ok "$login")"
read -r ll lt lr lb <<<"$(drv rect "$login")"
expect_eq "login dialog background (lower left)" "255 220 220" "$(drv pixel "$login" 12 $((lb - lt - 12)))"
read -r bl bt _ _ <<<"$(control_rect "$login" 2)"
expect_eq "normal button face" "176 96 96" "$(drv pixel screen $((bl + 20)) "$bt")"
expect_eq "auto login unchecked at first" "0" "$(drv get-check "$login" 1254)"

# ---- A second start while the first runs ----------------------------------------------------------
(cd "$app" && exec "${WINE_RUN[@]}" kvex.exe) &
second_pid=$!
box=$(drv find "岚翎权证" '#32770' 30000) || true
if [ -n "$box" ]; then
  expected=$'岚翎权证正在运行中……\n请先退出后再次尝试重新登陆，如果未找到软件主窗口，\n请用老板键将其弹出，或从任务管理器结束任务。'
  expect_eq "already-running text" "$expected" "$(drv get-text "$box" 65535 | utf8)"
  screenshot already-running
  # The box has its OK button only.
  if click_until_gone "$box" 1 "$second_pid"; then
    wait "$second_pid" || true
  else
    fail "the second start did not end from its box"
    kill "$second_pid" 2>/dev/null || true
  fi
else
  fail "the second start showed no box"
fi
[ -n "$(drv find "$login_caption" '#32770' 1000)" ] || fail "the first client's login dialog is gone"

# ---- The network settings from the login dialog, and back --------------------------------------
drv click "$login" 3 >/dev/null || true   # the settings run modally inside the click
netset=$(drv find "岚翎权证网络设置" '#32770' 30000) || true
if [ -n "$netset" ]; then
  read -r nl nt _ _ <<<"$(control_rect "$netset" 1)"
  settings_painted() { [ "$(drv pixel screen $((nl - 12)) $((nt + 5)))" == "250 200 200" ]; }
  wait_until 50 settings_painted || fail "the network settings background is not 250 200 200"
  screenshot network-settings
  expect_eq "reconnect button in mode 1" "重新登陆" "$(drv get-text "$netset" 1 | iconv -f GBK -t UTF-8)"
  expect_eq "back button in mode 1" "返  回" "$(drv get-text "$netset" 2 | iconv -f GBK -t UTF-8)"
  drv click "$netset" 2 >/dev/null || true
  login=$(drv find "$login_caption" '#32770' 10000) || true
  [ -n "$login" ] || { fail "the login dialog did not come back"; finish; }
else
  fail "the network settings did not open"
fi

# ---- A typed login ------------------------------------------------------------------------------------
drv set-text "$login" 1131 "$account"
drv set-text "$login" 1059 "$password"
expect_eq "password read from outside" "" "$(drv get-text "$login" 1059)"
drv click "$login" 1254        # remember the password for the next start
drv click "$login" 1 || true   # the login exchange may outlast the driver's wait
site=$(drv find "$site_caption" '#32770' 30000) || true
[ -n "$site" ] || { fail "the station list did not come up"; screenshot after-login; finish; }

# ---- The station list -------------------------------------------------------------------------------
read -r sl st sr sb <<<"$(control_rect "$site" 1272)"
expect_eq "no row selected at first" "255 255 255" "$(drv pixel screen $((sl + 2 + 114 + 38 + 19)) $((st + 30)))"
xdotool mousemove --sync $((sl + 40)) $((st + 30)) click 1
xdotool mousemove --sync 1200 1000
row_selected() { [ "$(drv pixel screen $((sl + 2 + 114 + 38 + 19)) $((st + 30)))" == "220 220 255" ]; }
wait_until 50 row_selected || fail "the chosen row is not drawn selected"
screenshot station-list
expect_eq "station dialog background" "255 220 220" "$(background_left_of_ok "$site")"
drv click "$site" 1 || true
wait_logins() { [ "$(station_logins)" -ge "$1" ]; }
wait_until 300 wait_logins 1 || fail "the station login did not reach the station"
quit_client "$main_caption"
wait "$kvex_pid" && rc=0 || rc=$?
expect_eq "first run ends cleanly" "0" "$rc"

grep -q '^Edit1255 = !dp1:' "$app/ini/146.frm" || fail "the remembered password is not kept protected"
grep -q "$password" "$app/ini/146.frm" && fail "the password is readable in the form file"
grep -q '^Edit1356 = ' "$app/ini/209.frm" || fail "the chosen station is not kept"
cp "$app/ini/146.frm" "$KV_OUT/146-after-first.frm"

# ---- Second start: the automatic login with the remembered password ------------------------------
start_kvex
login=$(drv find "$login_caption" '#32770' 60000) || true
[ -n "$login" ] || { fail "the login dialog did not come up again"; finish; }
countdown_shown() { drv get-text "$login" 1112 | utf8 | grep -q '秒后自动登陆...'; }
wait_until 50 countdown_shown || fail "no countdown in the status line"
expect_eq "auto login checked" "1" "$(drv get-check "$login" 1254)"
screenshot login-countdown
site=$(drv find "$site_caption" '#32770' 30000) || true
[ -n "$site" ] || { fail "the automatic login did not reach the station list"; finish; }
read -r sl st sr sb <<<"$(control_rect "$site" 1272)"
wait_until 50 row_selected || fail "the last station is not selected"
drv click "$site" 1 || true
wait_until 300 wait_logins 2 || fail "the second station login did not reach the station"
quit_client "$main_caption"
wait "$kvex_pid" && rc=0 || rc=$?
expect_eq "second run ends cleanly" "0" "$rc"

# ---- An update offered: the update window, declined, then accepted ------------------------------
update_caption="岚翎权证 - 版本更新"
station_command "update 2 03.09.06.08"
start_kvex
update=$(drv find "$update_caption" '#32770' 60000) || true
# The window of that caption that has its buttons (found again until it has them).
update_up() { update=$(drv find "$update_caption" '#32770' 1000) && [ -n "$(drv get-text "$update" 1 2>/dev/null)" ]; }
[ -n "$update" ] && { wait_until 50 update_up || true; }
if [ -n "$update" ]; then
  read -r ul ut _ _ <<<"$(control_rect "$update" 1)"
  update_painted() { [ "$(drv pixel screen $((ul - 12)) $((ut + 5)))" == "255 220 220" ]; }
  wait_until 50 update_painted || fail "the update window background is not 255 220 220"
  expect_eq "required update: cancel quits" "退  出" "$(drv get-text "$update" 2 | utf8)"
  drv get-text "$update" 1408 | utf8 | grep -q '必须' || fail "the required mark is missing"
  expect_eq "the number of files" "需要下载文件: 3 个" "$(drv get-text "$update" 1407 | utf8)"
  screenshot update-window
  drv click "$update" 2 >/dev/null || true
  wait "$kvex_pid" && rc=0 || rc=$?
  expect_eq "declining the update ends silently" "0" "$rc"
else
  fail "no update window"
fi

# Accepted: the client hands over to the updater, which restarts it with /UP; told again that an
# update exists, the client quits with the server's text instead of offering it a second time.
start_kvex
update=$(drv find "$update_caption" '#32770' 60000) || true
if [ -n "$update" ]; then
  ok_enabled() { drv click "$update" 1 >/dev/null 2>&1; ! drv find "$update_caption" '#32770' 300 >/dev/null; }
  wait_until 100 ok_enabled || fail "the update could not be accepted"
  if wait_until 300 kvex_gone; then
    wait "$kvex_pid" || true
  else
    screenshot update-accepted-still-running
    drv tree | utf8 | grep 'visible=1' >&2 || true
    fail "the client did not end after the update was accepted"
  fi
  box=$(drv find "岚翎权证" '#32770' 60000) || true
  if [ -n "$box" ]; then
    screenshot after-update
    drv get-text "$box" 65535 | utf8 | grep -q "升级未能完成" || fail "the box after the update does not give the server's text"
    # The box has its OK button only; a click before it takes input is lost.
    box_gone() { ! drv visible "$box" >/dev/null 2>&1; }
    for _ in 1 2 3 4 5; do
      drv click "$box" 1 >/dev/null 2>&1 || true
      wait_until 50 box_gone && break
    done
    box_gone || fail "the box after the update did not close"
  else
    fail "the client restarted with /UP showed no message"
  fi
else
  fail "no update window the second time"
fi
station_command "update 0"

finish
