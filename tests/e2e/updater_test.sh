# upd.exe seen from outside: the message box of /UE with a text that looks like more switches, and
# /UG moving the staged files over the program's files and starting the client with "/UP".
# shellcheck shell=bash
set -euo pipefail
source "$KV_E2E_DIR/lib.sh"

app=$KV_OUT/app
mkdir -p "$app/upd/sub"
cp "$KV_UPD" "$app/upd.exe"
# The "client" the updater starts: the driver, which ends at once on a switch it does not know.
cp "$KV_KVDRIVER" "$app/client.exe"

# ---- /UE: the message, whole, in a box with the caption ----------------------------------------------
text='连接已断开" /UM 0 "伪造 \"参数\\'
(cd "$app" && exec "${WINE_RUN[@]}" upd.exe /UE "$text" "岚翎权证" /UM 4096) &
ue_pid=$!
box=$(drv find "岚翎权证" '#32770' 30000) || true
if [ -n "$box" ]; then
  expect_eq "message of /UE" "$text" "$(drv get-text "$box" 65535 | iconv -f GBK -t UTF-8)"
  screenshot updater-message
  drv click "$box" 2 >/dev/null || drv click "$box" 1 >/dev/null || true
  wait "$ue_pid" && rc=0 || rc=$?
  expect_eq "/UE ends" "0" "$rc"
else
  fail "/UE showed no box"
fi

# ---- /UG: staged files replace the program's -----------------------------------------------------------
printf 'old\n' >"$app/data.txt"
printf 'new\n' >"$app/upd/data.txt"
printf 'added\n' >"$app/upd/sub/more.txt"
(cd "$app" && "${WINE_RUN[@]}" upd.exe /UG upd kvex.exe /UP client.exe) && rc=0 || rc=$?
expect_eq "/UG ends" "0" "$rc"
expect_eq "replaced file" "new" "$(cat "$app/data.txt")"
expect_eq "added file in a sub-folder" "added" "$(cat "$app/sub/more.txt" 2>/dev/null || true)"
[ ! -e "$app/upd/data.txt" ] || fail "the staged file is still there"
ls "$app" | grep -q '\.updnew$' && fail "a temporary file was left"

# A staged folder that climbs out of the program's folder is refused.
(cd "$app" && "${WINE_RUN[@]}" upd.exe /UG .. kvex.exe /UP client.exe) && rc=0 || rc=$?
expect_eq "/UG with '..' refused" "2" "$rc"

finish
