#!/usr/bin/env bash
# Runs a Windows program of a cross build under Wine with a Chinese (code page 936) locale, in a
# Wine prefix of its own so nothing depends on the user's ~/.wine.
# Usage: wine-run.sh win32|win64 program.exe [arguments...]
set -euo pipefail
arch=$1
shift
here=$(cd "$(dirname "$0")/.." && pwd)
case "$arch" in
  win32) loader=/usr/lib/wine/wine ;;
  win64) loader=/usr/lib/wine/wine64 ;;
  *) echo "wine-run.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
export WINEPREFIX=${KV_WINEPREFIX:-$here/build/wineprefix-$arch}
export WINEARCH=$arch
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Several tests may start at once: only one makes the prefix.
  ( flock 9; [ -f "$WINEPREFIX/system.reg" ] || "$loader" wineboot -i >/dev/null 2>&1 || true ) 9>"$WINEPREFIX.lock"
fi
exec "$loader" "$@"
