#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop finds there: the programs, the piece
# library in the data folder (and the programs finding it there), the documents, the manual pages, the
# desktop entry and the file types.
set -euo pipefail
build=$1
work=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work/home"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in bin/jigsaw bin/jigsaw-pack bin/jigsaw-demo bin/jigsaw-skinned-demo \
         share/korvane-jigsaw/all.kvjc \
         share/doc/korvane-jigsaw/Manifest.md share/doc/korvane-jigsaw/package-format.md \
         share/doc/korvane-jigsaw/demo/CREDITS.md share/doc/korvane-jigsaw/skinned-demo/CREDITS.md \
         share/man/man6/jigsaw.6 share/man/man1/jigsaw-pack.1 \
         share/applications/korvane-jigsaw.desktop share/mime/packages/korvane-jigsaw.xml \
         share/icons/hicolor/scalable/apps/korvane-jigsaw.svg; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ ! -e "$prefix/bin/all.kvjc" ] || fail "the piece library is still installed beside the programs"
[ ! -e "$prefix/share/doc/korvane-jigsaw/man" ] || fail "the manual pages' sources are installed as documents"

# The manual pages format without a warning.
for page in "$prefix/share/man/man6/jigsaw.6" "$prefix/share/man/man1/jigsaw-pack.1"; do
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

entry=$prefix/share/applications/korvane-jigsaw.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
else
  echo "desktop-file-validate not installed: the entry is checked by hand only"
fi
grep -qx 'Exec=jigsaw %f' "$entry" || fail "the entry does not open files with jigsaw"
# Each installed game has an entry of its own, under its title.
for game in jigsaw-demo:"Tessarix Demo Jigsaw" jigsaw-skinned-demo:"Tessarix Skinned Jigsaw"; do
  program=${game%%:*}
  title=${game#*:}
  gameEntry=$prefix/share/applications/korvane-$program.desktop
  [ -f "$gameEntry" ] || fail "$program has no desktop entry"
  grep -qx "Name=$title" "$gameEntry" || fail "$program's entry is not named $title"
  grep -qx "Exec=$program" "$gameEntry" || fail "$program's entry does not start it"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$gameEntry" || fail "desktop-file-validate refuses $program's entry"
  fi
done
grep -q '^MimeType=.*application/x-korvane-jigsaw-package;' "$entry" || fail "the entry does not take packages"
grep -q '^MimeType=.*application/x-korvane-jigsaw-save;' "$entry" || fail "the entry does not take saved games"

# The file types compile into a MIME database without a complaint.
if command -v update-mime-database >/dev/null; then
  errors=$(XDG_DATA_DIRS=$prefix/share update-mime-database "$prefix/share/mime" 2>&1 >/dev/null)
  [ -z "$errors" ] || fail "update-mime-database: $errors"
  for type in x-korvane-jigsaw-package x-korvane-jigsaw-save; do
    [ -f "$prefix/share/mime/application/$type.xml" ] || fail "$type is not in the MIME database"
  done
  grep -q 'application/x-korvane-jigsaw-package' "$prefix/share/mime/magic" || fail "no magic for packages"
  grep -q 'application/x-korvane-jigsaw-save' "$prefix/share/mime/magic" || fail "no magic for saved games"
fi

# The installed tool finds the piece library in the data folder: it cuts the demo game with it, and the
# package begins with the magic the file type names.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.local/state
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$work/game"
cp "$source/assets/demo/images/seeding_by_Clements_Engelhardt.jpg" "$work/game/seeding.jpg"
cat >"$work/game/game.json" <<'JSON'
{
  "title": "Install Check",
  "pictures": [{ "file": "seeding.jpg", "name": "Seeding", "id": 1, "pieces": { "min": 0, "max": 24 } }],
  "settings": { "pictureChoiceMode": "next" }
}
JSON
"$prefix/bin/jigsaw-pack" create "$work/game/game.json" -o "$work/game.kvj" >/dev/null ||
  fail "the installed jigsaw-pack cannot make a game"
[ "$(head -c 2 "$work/game.kvj" | od -An -tx1 | tr -d ' \n')" = "adde" ] || fail "a package does not begin with AD DE"
# So does the installed player, playing it.
frame=$(JIGSAW_FIRST_FRAME_EXIT=1 timeout 120 "$prefix/bin/jigsaw" "$work/game.kvj" </dev/null 2>&1) ||
  fail "the installed player did not play the game: $frame"
case $frame in
  *"first frame"*) ;;
  *) fail "the installed player did not play the game: $frame" ;;
esac

# A package opened as a desktop opens a double-clicked file: its type found by its first bytes, the entry
# that takes the type started with the file, the game's first frame shown.
if command -v xdg-open >/dev/null && command -v gio >/dev/null && command -v update-desktop-database >/dev/null; then
  update-desktop-database "$prefix/share/applications" 2>/dev/null
  cp "$work/game.kvj" "$work/double-click"
  shot=$work/double-click.png
  env PATH="$prefix/bin:$PATH" XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_CURRENT_DESKTOP=GNOME \
    JIGSAW_FIRST_FRAME_SHOT="$shot" xdg-open "$work/double-click" || fail "xdg-open refused the package"
  for _ in $(seq 120); do
    [ -s "$shot" ] && break
    sleep 0.5
  done
  [ -s "$shot" ] || fail "xdg-open did not start the game with the package"
else
  echo "xdg-open, gio or update-desktop-database not installed: the double-click is not checked"
fi
echo "installed tree checked"
