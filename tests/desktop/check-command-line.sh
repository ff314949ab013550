#!/usr/bin/env bash
# The player's command line: usage and version without a window (and without a display), an unknown
# option, and what a start from a terminal says when there is nothing to play.
set -uo pipefail
jigsaw=$1
work=$2
rm -rf "$work"
mkdir -p "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.local/state
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Run: command... ; sets out, err, status.
run() {
  out=$("$@" 2>"$work/err" </dev/null)
  status=$?
  err=$(cat "$work/err")
}

for display in with without; do
  if [ $display = without ]; then
    prefix=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)
  else
    prefix=(env)
  fi
  run "${prefix[@]}" "$jigsaw" --help
  [ $status -eq 0 ] || fail "--help ($display display) ended with $status: $err"
  [[ $out == "usage: jigsaw "* ]] || fail "--help ($display display) printed: $out"
  [ -z "$err" ] || fail "--help ($display display) said on stderr: $err"
  run "${prefix[@]}" "$jigsaw" --version
  [ $status -eq 0 ] || fail "--version ($display display) ended with $status"
  [[ $out == "jigsaw (Korvane Jigsaw) "[0-9]* ]] || fail "--version ($display display) printed: $out"
done
run "$jigsaw" -h
[[ $status -eq 0 && $out == "usage: jigsaw "* ]] || fail "-h: $status $out"

run "$jigsaw" --fullscreen
[ $status -eq 2 ] || fail "an unknown option ended with $status"
[ -z "$out" ] || fail "an unknown option printed on stdout: $out"
[[ $err == "jigsaw: unknown option --fullscreen"* ]] || fail "an unknown option said: $err"

# From a terminal (a pseudo-terminal here) the bare player says why it ends, on stderr, and opens nothing.
said=$(timeout 60 script -qec "$jigsaw" /dev/null)
status=$?
[ $status -eq 0 ] || fail "the bare player ended with $status: $said"
[[ $said == *"jigsaw: There is no game to play."* ]] || fail "the bare player said: $said"

# A saved game of a game the player does not know: which picture it needs, and no window.
{
  # Magic, version 6, one column, one row, scale 3.0, 5 seconds, no program name, picture 42, difficulty 3,
  # no aids; then one piece of 64 x 64.
  printf '\xaf\x39\x01\x00\x06\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x40\x40'
  printf '\x05\x00\x00\x00\x00\x00\x00\x00\x2a\x00\x00\x00\x03\x00\x00'
  head -c 28 /dev/zero
  printf '\x40\x00\x00\x00\x40\x00\x00\x00'
  head -c 4 /dev/zero
} >"$work/puzzle.jsw"
said=$(cd "$work" && timeout 60 script -qec "$jigsaw puzzle.jsw" /dev/null)
status=$?
[ $status -eq 1 ] || fail "an unknown saved game ended with $status: $said"
[[ $said == *"jigsaw: puzzle.jsw is a saved game of picture 42 of a game this player does not know; open it from its game."* ]] ||
  fail "an unknown saved game said: $said"
echo "command line checked"
