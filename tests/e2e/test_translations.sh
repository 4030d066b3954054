#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The converter in German, French and Spanish: its messages and --help follow
# the language the environment asks for; its output bytes never do, numbers
# included (a German locale writes decimal commas).
#   bash test_translations.sh <path of the built tessarine program>
set -euo pipefail
program="$1"
converter="$(cd "$(dirname "$program")" && pwd)/tessarine-convert"
[ -x "$converter" ] || { echo "FAIL: no converter beside $program" >&2; exit 1; }
command -v convert >/dev/null || { echo "FAIL: ImageMagick is missing; 'bash scripts/setup.sh test' installs it" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

convert -size 9x6 gradient:red-blue picture.png

# --- Output bytes: the same in every language ------------------------------------
languages=("LANG=de_DE.UTF-8" "LC_ALL=de_DE.UTF-8" "LANGUAGE=fr LANG=fr_FR.UTF-8" "LANG=es_ES.UTF-8")
for format in text ansi html; do
  env -u LANGUAGE LC_ALL=C "$converter" --format=$format --colors=truecolor --width=9 -o "c.$format" picture.png ||
    fail "the converter failed on $format"
  for language in "${languages[@]}"; do
    env -u LANGUAGE -u LC_ALL $language "$converter" --format=$format --colors=truecolor --width=9 -o "l.$format" \
      picture.png || fail "the converter failed on $format under $language"
    cmp -s "c.$format" "l.$format" || fail "$format output under $language differs from the C locale's"
  done
done

# --- Messages and --help in the language ------------------------------------------
expect_message() { # environment, expected text in the error message, expected text in --help
  env -u LANGUAGE -u LC_ALL $1 "$converter" --width=abc picture.png 2>err.txt >/dev/null && fail "--width=abc was taken"
  grep -qF -- "$2" err.txt || fail "under $1 the message is: $(cat err.txt)"
  env -u LANGUAGE -u LC_ALL $1 "$converter" --help >help.txt || fail "--help failed under $1"
  grep -qF -- "$3" help.txt || fail "under $1 --help lacks '$3'"
  grep -qF -- "--max-pixels" help.txt || fail "under $1 --help renamed an option"
}
expect_message "LANG=de_DE.UTF-8" "--width braucht eine ganze Zahl von 1 bis 1000000000, nicht „abc“." \
  "diese Hilfe zeigen und beenden"
expect_message "LANG=fr_FR.UTF-8" "--width demande un nombre entier de 1 à 1000000000, pas « abc »." \
  "afficher cette aide et quitter"
expect_message "LANG=es_ES.UTF-8" "--width necesita un número entero de 1 a 1000000000, no «abc»." \
  "mostrar esta ayuda y salir"
expect_message "LANG=C.UTF-8" "--width needs a whole number from 1 to 1000000000, not 'abc'." \
  "show this help and exit"
expect_message "LANGUAGE=de LANG=C.UTF-8" "braucht eine ganze Zahl" "diese Hilfe zeigen und beenden"

# --- Messages put together from pieces: the toolkit's complaints reworded, and
# the values an option takes, come in the language too, option names as typed.
pieces=(
  "--colour=16|unbekannte Option „--colour“ (war --colors gemeint?); --help zeigt, wie der Umwandler benutzt wird."
  "--width|Option „--width“ braucht einen Wert; --help zeigt, wie der Umwandler benutzt wird."
  "--format=xyz|--format ist text, ansi, html oder png, nicht „xyz“."
  "--page=grey|--page ist dark, light oder auto, nicht „grey“."
  "--light=a$(printf '\033')b|--light enthält ein Steuerzeichen (^[); ein Verlauf kann keines enthalten."
)
for row in "${pieces[@]}"; do
  IFS='|' read -r option message <<<"$row"
  env -u LANGUAGE -u LC_ALL LANG=de_DE.UTF-8 "$converter" picture.png "$option" 2>err.txt >/dev/null &&
    fail "$option was taken"
  [ "$(cat err.txt)" = "tessarine-convert: $message" ] || fail "under German, $option gives: $(cat err.txt)"
done
echo OK
