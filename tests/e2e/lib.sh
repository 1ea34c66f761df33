# Helpers of the end-to-end test scripts (sourced; run-e2e.sh has set the environment).
# shellcheck shell=bash

read -r -a WINE_RUN <<<"$KV_WINE_RUN"
failures=0

# kvdriver COMMAND ARGS...: runs the driver in the output folder (relative file names land there);
# its output without the carriage returns of the Windows runtime.
drv() {
  (cd "$KV_OUT" && "${WINE_RUN[@]}" "$KV_KVDRIVER" "$@") | tr -d '\r'
}

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_eq() {  # what expected actual
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    fail "$1: expected '$2', got '$3'"
  fi
}

# A screenshot of the whole virtual screen, as a person would see it.
screenshot() {  # name
  import -display "$DISPLAY" -window root "$KV_OUT/$1.png"
  echo "screenshot: $KV_OUT/$1.png"
}

# The distinct colours ("r,g,b" lines) of a screen rectangle.
colours_in() {  # x y w h
  local file=$KV_OUT/crop-$$.bmp
  drv capture screen crop-$$.bmp >/dev/null
  convert "$file" -crop "$3x$4+$1+$2" +repage -depth 8 -unique-colors txt:- |
    sed -n 's/.*srgb(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1,\2,\3/p'
  rm -f "$file"
}

# wait_until TRIES COMMAND...: runs the check until it succeeds, at most TRIES times. The state
# belongs to another process, which offers nothing to wait on.
wait_until() {
  local tries=$1
  shift
  local i
  for ((i = 0; i < tries; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# has_colour KIND < colours: true when one of the colours ("r,g,b" lines) is of that kind. Text is
# drawn smoothed, so its pixels are shades: "dark" (text), "red" and "blue" (link labels).
# A click that reaches a box before it takes input is lost: clicks its button until the process
# that shows it has gone; false when it is still there after five tries.
click_until_gone() {  # window button-id pid
  local window=$1 id=$2 pid=$3
  gone() { ! kill -0 "$pid" 2>/dev/null; }
  for _ in 1 2 3 4 5; do
    drv click "$window" "$id" >/dev/null 2>&1 || true
    wait_until 50 gone && return 0
  done
  return 1
}

has_colour() {
  awk -F, -v kind="$1" '
    kind == "dark" && $1 < 110 && $2 < 110 && $3 < 110 { found = 1 }
    kind == "red" && $1 > 150 && $1 > $2 + 100 && $1 > $3 + 100 { found = 1 }
    kind == "blue" && $3 > 150 && $3 > $1 + 100 && $3 > $2 + 100 { found = 1 }
    END { exit found ? 0 : 1 }'
}

# The client's exit question (the box with a Yes button) after its main window was asked to close;
# sets box.
exit_question() {
  box=$(drv find "岚翎权证" '#32770' 2000) && [ -n "$(drv get-text "$box" 6 2>/dev/null)" ]
}

# Ends the client from its main window: the close box, then Yes to the exit question.
quit_client() {  # main-window caption
  local main
  main=$(drv find "$1" '#32770' 120000) || { fail "the main window did not come up"; return 1; }
  drv close "$main" >/dev/null
  wait_until 100 exit_question || { fail "closing the main window asked nothing"; return 1; }
  drv click "$box" 6 >/dev/null || true
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; screenshots in $KV_OUT" >&2
    exit 1
  fi
  echo "all checks passed; screenshots in $KV_OUT"
}
