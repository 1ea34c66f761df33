# The release as a trader gets it: scripts/release.sh packs this tree's programs, the zip is
# unpacked into an empty folder and the client is started there for the first time. It makes its
# ini\ and db\ itself, logs in to the real kvex-station with a typed account and password, takes the
# station from the list and shows the quote list with live rows (screenshot quote-list.png).
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"
source "$KV_E2E_DIR/station.sh"
root=$(cd "$KV_E2E_DIR/../.." && pwd)

# ---- The zip ----------------------------------------------------------------------------------------
"$root/scripts/release.sh" --arch "$KV_ARCH" --tree "$KV_BUILD_TREE" --out "$KV_OUT/dist" --no-build ||
  { fail "the release script failed"; finish; }
zips=("$KV_OUT"/dist/kvex-*-"$KV_ARCH".zip)
if [ "${#zips[@]}" -ne 1 ] || [ ! -f "${zips[0]}" ]; then fail "no single zip in $KV_OUT/dist"; finish; fi
zip=${zips[0]}
version=$(basename "$zip" "-$KV_ARCH.zip")
version=${version#kvex-}
expect_eq "the zip is named after the client's version" "$(LC_ALL=C grep -ao '0[0-9]\.[0-9][0-9]\.[0-9][0-9]\.[0-9][0-9]' "$KV_KVEX" | head -1)" "$version"

# The names as a Chinese Windows reads them (GBK), and nothing but what the trader needs.
entries=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1], metadata_encoding="gbk").namelist()))' "$zip")
expect_eq "the zip's entries" "$(for f in SHA256SUMS kvex.exe upd.exe 使用说明.txt; do echo "kvex-$version/$f"; done)" "$entries"

# ---- Unpacked into an empty folder --------------------------------------------------------------------
mkdir "$KV_OUT/trader"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], metadata_encoding="gbk").extractall(sys.argv[2])' \
  "$zip" "$KV_OUT/trader"
app=$KV_OUT/trader/kvex-$version
# The sums name the files in GBK, as Windows does; here they were unpacked with UTF-8 names.
(cd "$app" && sha256sum --quiet -c <(iconv -f GBK -t UTF-8 SHA256SUMS)) || fail "the unpacked files do not match SHA256SUMS"
guide=$app/使用说明.txt
iconv -f GBK -t UTF-8 "$guide" >"$KV_OUT/guide.txt" || fail "the guide is not GBK"
[ "$(grep -c $'\r$' "$guide")" -eq "$(wc -l <"$guide")" ] || fail "a line of the guide does not end in CRLF"
for word in 'F1 / F2' 'F12' 'ini\' 'db\' '备份' 'tradelist.dat'; do
  grep -qF "$word" "$KV_OUT/guide.txt" || fail "the guide does not speak of $word"
done

# ---- The station, and the one setting a trader is given: where the login server is -------------------
account=trader07
password=pass7788
mkdir "$app/ini"
kvex_pid=
station_pid=
trap stop_started EXIT
# The market is open whatever the hour the test runs at: live rows come within seconds.
start_station "$account" "$password" --speed 30 --start 10:00
expect_eq "the folder before the first start" "$(printf '%s\n' SHA256SUMS ini ini/protocol.cfg kvex.exe upd.exe 使用说明.txt)" \
  "$(cd "$app" && find . -mindepth 1 | sed 's#^\./##' | LC_ALL=C sort)"

# ---- First start: a typed login, the station list, the quote list ------------------------------------
start_kvex
login=$(drv find "岚翎权证 - 用户登陆" '#32770' 120000) || true
[ -n "$login" ] || { fail "the login dialog did not come up"; screenshot no-login; finish; }
expect_eq "no remembered account" "" "$(drv get-text "$login" 1131)"
drv set-text "$login" 1131 "$account"
drv set-text "$login" 1059 "$password"
drv click "$login" 1 || true   # the login exchange may outlast the driver's wait
site=$(drv find "岚翎权证 - 选择行情主站 - 岚翎帐户:测试用户" '#32770' 30000) || true
[ -n "$site" ] || { fail "the station list did not come up"; screenshot no-station-list; finish; }
# A window found by its caption can still be making its controls.
list_made() { station_list=$(drv children "$site" | awk -F'\t' '$1 == 1272 { print $3 }'); [ -n "$station_list" ]; }
wait_until 50 list_made || { fail "the station list has no list control"; finish; }
read -r sl st _ _ <<<"$(drv rect "$station_list")"
xdotool mousemove --sync $((sl + 40)) $((st + 30)) click 1
xdotool mousemove --sync 1200 1000
screenshot station-list
drv click "$site" 1 || true

main_caption="岚翎权证 - 岚翎模拟主站一 - 岚翎帐户:测试用户"
main=$(drv find "$main_caption" '#32770' 120000) || true
[ -n "$main" ] || { fail "the main window did not come up"; screenshot no-main-window; finish; }
quotes=$(drv find "行情列表 - ESC键切换显示/隐藏" '#32770' 30000) || true
[ -n "$quotes" ] || { fail "the quote list window did not come up"; screenshot no-quote-list; finish; }
# A first start shows the upgrade history once; it is closed as a trader would.
if history=$(drv find "岚翎权证 - 升级历史" '#32770' 10000); then
  drv click "$history" 2 >/dev/null || true
fi
list=$(drv children "$quotes" | awk -F'\t' '$2 == "SysListView32" { print $3; exit }')
read -r ll lt lr _ <<<"$(drv rect "$list")"
rows_shown() { colours_in "$ll" $((lt + 20)) $((lr - ll)) 120 | has_colour red; }
wait_until 100 rows_shown || fail "no quote rows after the login"
screenshot quote-list

quit_client "$main_caption"
wait "$kvex_pid" && rc=0 || rc=$?
kvex_pid=
expect_eq "the first run ends cleanly" "0" "$rc"

# ---- What the first run made beside the programs ----------------------------------------------------
(cd "$app" && find . -mindepth 1 | sed 's#^\./##' | LC_ALL=C sort) >"$KV_OUT/after-first-run.txt"
echo "the folder after the first run:"
sed 's/^/  /' "$KV_OUT/after-first-run.txt"
[ -f "$app/ini/146.frm" ] || fail "the login form was not kept in ini"
grep -q "^ComboBox1131 = $account" "$app/ini/146.frm" || fail "the account is not remembered"
ls "$app"/db/*-*-*/*.hq >/dev/null 2>&1 || fail "no day files in db"

finish
