#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program driven as a user drives it: the built executable runs on
# its own virtual display under a real window manager and gets nothing but
# real input from outside (xdotool); what it writes, which viewers it starts
# and what it shows are checked against outputs worked out by hand.
#
#   bash test_userSession.sh <path of the built tessarine program>
#
# TESSARINE_E2E_KEEP=1 keeps the work folder also after a pass.
# TESSARINE_UPDATE_SCREENSHOT=1 copies the start-up screenshot (the dialog in
# its window frame) to docs/dialog.png, the README's picture.
set -uo pipefail
# Only the display this script starts is ever used or photographed.
unset DISPLAY

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
program="${1:-}"
[ -n "$program" ] && [ -x "$program" ] || { echo "usage: $0 <path of the tessarine program>" >&2; exit 2; }
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
for tool in Xvfb openbox xdotool xclip xwininfo xprop import convert fc-match; do
  command -v "$tool" >/dev/null || { echo "FAIL: '$tool' is missing; install the test packages (scripts/setup.sh test)" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tessarine-e2e.XXXXXX")"
run="$work/run"                  # the program's working folder: config.ini, the viewer stand-in
temp="$work/temp folder"         # the variable "temp"; the space must reach the viewer intact
files="$work/files"              # pictures and gradient files the user opens
mkdir -p "$run" "$temp" "$files" "$work/home"

title='Brevant Tessarine V. 2.0.1'
chooser_title='Select an Image File'
step_name="setting up"
xvfb_pid="" wm_pid="" program_pid="" xclip_pid="" drag_pid="" watch_program=0 window="" OX=0 OY=0

# ---------------------------------------------------------------------------
# reporting and cleanup
# ---------------------------------------------------------------------------

cleanup() {
  for pid in "$xclip_pid" "$drag_pid" "$program_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  if [ "${passed:-0}" = 1 ] && [ "${TESSARINE_E2E_KEEP:-0}" != 1 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

list_windows() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ','); do
    printf '    window %s "%s"\n' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)"
  done
}

fail() {
  {
    echo "FAIL while $step_name: $*"
    if [ -n "${DISPLAY:-}" ] && import -window root "$work/failure.png" 2>/dev/null; then
      echo "  screenshot of the display: $work/failure.png"
    fi
    echo "  windows on the display:"
    list_windows
    if [ -s "$work/program.log" ]; then
      echo "  end of the program's output ($work/program.log):"
      grep -v '^$' "$work/program.log" | tail -n 15 | sed 's/^/    /'
    fi
    echo "  work folder kept: $work"
  } >&2
  exit 1
}

step() { step_name="$*"; echo "== $*"; }

# While the session runs, a program that has ended is a failure of its own,
# reported at once instead of as a timeout.
still_running() {
  [ "$watch_program" = 1 ] || return 0
  kill -0 "$program_pid" 2>/dev/null && return 0
  wait "$program_pid"
  local status=$?
  program_pid=""
  fail "the program ended unexpectedly (exit status $status)"
}

# Polls a command every 0.1 s until it succeeds; gives up after <seconds>.
wait_for() { # seconds, what, command...
  local seconds="$1" what="$2"; shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    still_running
    [ "$SECONDS" -lt "$deadline" ] || fail "gave up after ${seconds}s waiting for $what"
    sleep 0.1
  done
}

# ---------------------------------------------------------------------------
# display, window manager and program
# ---------------------------------------------------------------------------

step "starting a virtual display and openbox"
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 20 "Xvfb to report its display number" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"
unset XAUTHORITY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# A private home, no desktop services: the file chooser reads no user's
# bookmarks and writes its recent files here.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/home/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export GDK_BACKEND=x11 GSETTINGS_BACKEND=memory GIO_USE_VFS=local GTK_USE_PORTAL=0 NO_AT_BRIDGE=1 LC_ALL=C.UTF-8
export temp

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 "openbox to manage the display" wm_running

step "preparing the working folder and the files to open"
cp "$here/fixtures/settings.ini" "$run/config.ini"
cp "$here/fixtures/recordViewer.sh" "$run/recordViewer.sh"
chmod +x "$run/recordViewer.sh"
cp "$here/fixtures/ramps.gradient" "$files/ramps.gradient"
# A 4 x 2 picture of pure colours, each pixel blown up to a 10 x 10 block so
# that both the thumbnail and a 4 x 2 grid sample whole blocks:
#   black  white       red         green
#   blue   grey 100    grey 50     grey 101
printf 'P3\n4 2\n255\n0 0 0  255 255 255  255 0 0  0 255 0\n0 0 255  100 100 100  50 50 50  101 101 101\n' >"$files/blocks.ppm"
convert "$files/blocks.ppm" -sample 1000% "$files/blocks.png" || fail "ImageMagick could not write the picture"
rm "$files/blocks.ppm"

step "starting the program"
(cd "$run" && exec "$program" >"$work/program.log" 2>&1) &
program_pid=$!
watch_program=1

main_window() { window="$(xdotool search --onlyvisible --name "^${title//./\\.}\$" 2>/dev/null | head -n 1)"; [ -n "$window" ]; }
wait_for 30 "the window \"$title\"" main_window
# Client coordinates of the control table are taken from the window's client
# area: xwininfo gives its absolute origin inside openbox's frame.
read -r OX OY < <(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}')
read -r CW CH < <(xwininfo -id "$window" | awk '/^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print w, h}')

# ---------------------------------------------------------------------------
# input and screen helpers
# ---------------------------------------------------------------------------

# The pointer rests far from the dialog between actions, so that no tooltip
# or hover highlight lies over what is checked.
park_pointer() { xdotool mousemove 1270 1010; }

click() { # client x, client y
  xdotool mousemove --sync $((OX + $1)) $((OY + $2)) click 1 || fail "xdotool could not click at client ($1,$2)"
  park_pointer
}

type_into() { # client x, client y, text: replaces the field's whole text as typed keys
  xdotool mousemove --sync $((OX + $1)) $((OY + $2)) click 1
  xdotool key ctrl+a
  xdotool type --delay 40 "$3"
  park_pointer
}

chooser_shown() { xdotool search --onlyvisible --name "^${chooser_title}\$" >/dev/null 2>&1; }
chooser_gone() { ! chooser_shown; }
chooser_focused() {
  [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$chooser_title" ]
}

# Answers the GTK file chooser by typing the path into its location bar. The
# first Return may only close the completion list under the entry, so Return
# is pressed again while the chooser stays open.
answer_chooser() { # path
  wait_for 20 "the file chooser \"$chooser_title\" to open" chooser_shown
  wait_for 10 "the file chooser to take the keyboard focus" chooser_focused
  xdotool key ctrl+l
  xdotool key ctrl+a
  xdotool type --delay 10 "$1"
  local presses=0 deadline
  while chooser_shown; do
    [ "$presses" -lt 4 ] || fail "the file chooser stayed open after typing '$1' and pressing Return $presses times"
    xdotool key Return
    presses=$((presses + 1))
    deadline=$((SECONDS + 3))
    while chooser_shown && [ "$SECONDS" -lt "$deadline" ]; do still_running; sleep 0.1; done
  done
}

cancel_chooser() {
  wait_for 20 "the file chooser \"$chooser_title\" to open" chooser_shown
  wait_for 10 "the file chooser to take the keyboard focus" chooser_focused
  xdotool key Escape
  wait_for 10 "the file chooser to close after Escape" chooser_gone
}

# The list of the filter box: a window of the program's own besides the
# dialog, large enough to hold the three entries ("x y w h" in $popup).
filter_popup() {
  local id geometry
  for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    [ "$((id))" = "$((window))" ] && continue
    geometry="$(xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}')"
    set -- $geometry
    if [ "$3" -gt 100 ] && [ "$4" -gt 40 ]; then popup="$geometry"; return 0; fi
  done
  return 1
}
filter_popup_gone() { ! filter_popup; }

# Every window on the display must be the dialog itself: an error box, an
# assertion box or a save dialog nobody asked for is a failure.
only_main_window() {
  local id others=""
  for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ','); do
    [ "$((id))" = "$((window))" ] || others+=" \"$(xdotool getwindowname "$id" 2>/dev/null)\""
  done
  [ -z "$others" ] || fail "unexpected window(s) on the display:$others"
}

shoot() { import -window "$window" "$1" 2>/dev/null || fail "could not take a screenshot of the dialog"; }

# Hex colours (RRGGBB) of client pixels, one call for many points.
pixels() { # file, "x,y" ...
  local file="$1" format="" point; shift
  for point in "$@"; do format+="${format:+ }%[hex:p{$point}]"; done
  convert "$file" -format "$format" info:
}

# ---------------------------------------------------------------------------
# start-up: the dialog as the control table lays it out
# ---------------------------------------------------------------------------

step "checking the window after start-up"
[ "$CW" -ge 345 ] && [ "$CH" -ge 353 ] || fail "client area is ${CW}x${CH}, smaller than the 345x353 the two frames need"
actions="$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)"
case "$actions" in
  *RESIZE* | *MAXIMIZE*) fail "the window can be resized or maximised: $actions" ;;
esac
case "$actions" in *_NET_WM_ACTION_CLOSE*) ;; *) fail "the window offers no close action: $actions" ;; esac

park_pointer
# The first idle pass moves the slider to the median cutoff (100); wait for
# the dialog to have drawn that before judging the layout.
startup="$work/startup.png"
# At 100 the track left of the knob is filled, right of it not.
slider_settled() { shoot "$startup"; [ "$(pixels "$startup" 80,168)" != "$(pixels "$startup" 250,168)" ]; }
wait_for 10 "the dialog to draw its slider" slider_settled
only_main_window

if [ "${TESSARINE_UPDATE_SCREENSHOT:-0}" = 1 ]; then
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "$((CW + left + right))x$((CH + top + bottom))+$((OX - left))+$((OY - top))" +repage \
    -strip "$repo/docs/dialog.png" || fail "could not write docs/dialog.png"
  echo "   docs/dialog.png refreshed"
fi

background="$(pixels "$startup" 2,2)"
font="$(fc-match sans-serif -f '%{file}')"
layout_errors=()

# Controls drawn with a frame (buttons, text fields, the filter box): the four
# edges of the control's rectangle carry the frame and the pixels just outside
# are background, so each sits exactly at its position and size.
check_framed() { # name x y w h
  local name="$1" x="$2" y="$3" w="$4" h="$5"
  local mx=$((x + w - 6)) my=$((y + h / 2))
  local edges outside
  read -r -a edges <<<"$(pixels "$startup" "$x,$my" "$((x + w - 1)),$my" "$mx,$y" "$mx,$((y + h - 1))")"
  read -r -a outside <<<"$(pixels "$startup" "$((x - 1)),$my" "$((x + w)),$my" "$mx,$((y - 1))" "$mx,$((y + h))")"
  local i
  for i in 0 1 2 3; do
    [ "${edges[$i]}" != "$background" ] && [ "${outside[$i]}" = "$background" ] && continue
    layout_errors+=("$name: not framed at its rectangle ($x,$y ${w}x$h): edge colours ${edges[*]}, outside ${outside[*]}, background $background")
    return
  done
}

# Text: the ink (dark pixels) inside the scanned rectangle must be one line at
# least as wide as the whole text needs, so a label cut off by its control, or
# wrapped, shows. What a text needs is measured in 8-point sans-serif, the
# font the dialog was drawn for, and scaled by how much wider the title of the
# upper frame, which nothing can cut off, came out in the font actually used.
ink_of() { # x y w h -> WxH of the dark pixels
  local box
  box="$(convert "$startup" -crop "$3x$4+$1+$2" +repage -colorspace gray -threshold 50% -format '%@' info: 2>/dev/null)"
  echo "${box%%+*}"
}
needed_for() { # text -> WxH in 8-point sans-serif
  convert -font "$font" -pointsize 8 -density 96 "label:$1" -trim -format '%wx%h' info:
}
reference_ink="$(ink_of 9 8 300 20)"
reference_needed="$(needed_for "Image Select / Preformat")"
font_scale=$((${reference_ink%x*} * 100 / ${reference_needed%x*}))
check_text() { # name text x y w h
  local name="$1" text="$2" region="$5x$6+$3+$4"
  local ink needed ink_w ink_h needed_w needed_h
  ink="$(ink_of "$3" "$4" "$5" "$6")"
  needed="$(needed_for "$text")"
  ink_w="${ink%x*}" ink_h="${ink#*x}"
  needed_w=$((${needed%x*} * font_scale / 100)) needed_h=$((${needed#*x} * font_scale / 100))
  if [ "$ink_w" -eq 0 ]; then
    layout_errors+=("$name: no text drawn in $region (expected \"$text\")")
  elif [ $((ink_w * 100)) -lt $((needed_w * 95 - 200)) ]; then
    layout_errors+=("$name: \"$text\" drawn ${ink_w} px wide in $region, it needs about ${needed_w} px: cut off")
  elif [ "$ink_h" -gt $((needed_h + 4)) ]; then
    layout_errors+=("$name: \"$text\" drawn ${ink_h} px high in $region, one line is about ${needed_h} px: wrapped")
  fi
}

# Controls without a frame of their own: not plain background.
check_drawn() { # name x y w h minimum-colours
  local colours
  colours="$(convert "$startup" -crop "$4x$5+$2+$3" +repage -format '%k' info:)"
  [ "$colours" -ge "$6" ] || layout_errors+=("$1: only $colours colour(s) in its rectangle ($2,$3 $4x$5): not drawn")
}

# Places where nothing may be drawn: around and between the frames, the gaps
# between controls, and where a spare control would land if its negative
# position were lost.
check_plain() { # what x y w h
  local colours colour
  colours="$(convert "$startup" -crop "$4x$5+$2+$3" +repage -format '%k' info:)"
  colour="$(pixels "$startup" "$2,$3")"
  [ "$colours" = 1 ] && [ "$colour" = "$background" ] ||
    layout_errors+=("$1 ($2,$3 $4x$5) should be plain background but holds $colours colour(s)")
}

# Frames: a line along the left, right and bottom edges of the rectangle.
check_frame() { # name x y w h
  local name="$1" x="$2" y="$3" w="$4" h="$5"
  local top=$((y + h / 4)) height=$((h / 2)) colours
  for strip in "$x $top 1 $height" "$((x + w - 1)) $top 1 $height" "$((x + 2)) $((y + h - 1)) $((w - 4)) 1"; do
    set -- $strip
    colours="$(convert "$startup" -crop "$3x$4+$1+$2" +repage -format '%k %[hex:p{0,0}]' info:)"
    [ "${colours%% *}" = 1 ] && [ "${colours#* }" != "$background" ] ||
      layout_errors+=("$name: no frame line at ($1,$2 $3x$4)")
  done
}

#              name                 x    y    w    h
check_framed "&Plain-Text Convert" 128  312  97   25
check_framed "&HTML Convert"       232  312  97   25
check_framed "&About"              16   312  73   25
check_framed percentScaleHeight    248  264  65   21
check_framed scaleToPixelHeight    248  232  65   21
check_framed percentScaleWidth     112  264  65   21
check_framed scaleToPixelWidth     112  232  65   21
check_framed "&Open Image"         160  40   81   26
check_framed "Open &Gradient"      248  40   81   25
check_framed lightGradient         248  88   81   21
check_framed darkGradient          160  88   81   21
check_framed selectFilter          192  120  137  21
check_framed currentValue          280  152  49   21

#              name               text                        scanned rectangle
check_text   convertPlainText   "Plain-Text Convert"         128 312 97  25
check_text   convertHTML        "HTML Convert"               232 312 97  25
check_text   aboutButton        "About"                      16  312 73  25
check_text   openImageButton    "Open Image"                 160 40  81  26
check_text   openGradientButton "Open Gradient"              248 40  81  25
check_text   lightGradient      "*+~-."                      250 90  77  17
check_text   darkGradient       "#RP&\$"                     162 90  77  17
check_text   selectFilter       "Median Intensi"             194 122 100 17
check_text   currentValue       "100"                        282 154 45  17
check_text   scaleToPixelWidth  "0"                          114 234 61  17
check_text   filterLabel        "Filter:"                    160 120 31  17
check_text   gradientLabel      "Chosen Gradient:"           160 72  184 15
check_text   percentLabel       "%"                          314 270 30  20
check_text   percentByLabel     "Perc. by"                   178 264 69  21
check_text   pixelLabel         "Px"                         314 230 30  20
check_text   pixelsByLabel      "Pixels by"                  178 231 69  21
check_text   scaleLabel         "Scale to size:"             10  232 101 20
check_text   imageSelectBox     "Image Select / Preformat"   9   8   300 20
check_text   convertBox         "Convert"                    9   208 100 20

check_drawn  imagePreview 34 30 114 114 20
check_drawn  colorSelect  24 152 249 33 3
check_frame  imageSelectBox 8 8 337 193
check_frame  convertBox     8 208 337 145

check_plain "the left margin"                    0   0   7   "$CH"
check_plain "the margin right of the frames"     346 0   $((CW - 346)) "$CH"
check_plain "the margin below the frames"        0   354 "$CW" $((CH - 354))
check_plain "the gap between the frames"         0   202 "$CW" 5
check_plain "the strip above the upper frame"    150 0   196 6
check_plain "the space under the frame title"    150 25  194 13
check_plain "the gap right of the thumbnail"     150 26  9   120
check_plain "the gap under the thumbnail"        10  146 140 5
check_plain "the space under the slider"         10  188 334 10
check_plain "the space left of the size fields"  10  256 100 54
check_plain "the space above the buttons"        10  290 334 20
check_plain "the space under the buttons"        10  339 334 11

if [ "${#layout_errors[@]}" -gt 0 ]; then
  printf '   %s\n' "${layout_errors[@]}" >&2
  fail "${#layout_errors[@]} layout problem(s) in the start-up screenshot $startup"
fi

# ---------------------------------------------------------------------------
# the thumbnail
# ---------------------------------------------------------------------------

# Centres of the eight 10 x 10 blocks once the 40 x 20 picture is stretched
# to 114 x 114 at client (34,30): far from every block edge, so they show the
# block's colour whatever the scaling does at the edges.
block_points=(48,58 77,58 105,58 134,58 48,115 77,115 105,115 134,115)
block_names=("black" "white" "red" "green" "blue" "grey 100" "grey 50" "grey 101")

thumbnail_is() { # expected colours in block order
  local shot="$work/thumbnail.png"
  shoot "$shot"
  thumbnail_seen="$(pixels "$shot" "${block_points[@]}")"
  [ "$thumbnail_seen" = "$*" ]
}

expect_thumbnail() { # what, expected colours in block order
  local what="$1"; shift
  local deadline=$((SECONDS + 10))
  until thumbnail_is "$@"; do
    still_running
    if [ "$SECONDS" -ge "$deadline" ]; then
      local seen=($thumbnail_seen) expected=("$@") i report=""
      for i in "${!expected[@]}"; do
        [ "${seen[$i]}" = "${expected[$i]}" ] || report+=" ${block_names[$i]} block: ${seen[$i]} instead of ${expected[$i]};"
      done
      fail "the thumbnail does not show $what:$report (screenshot $work/thumbnail.png)"
    fi
    sleep 0.2
  done
}

# ---------------------------------------------------------------------------
# conversions and the viewer
# ---------------------------------------------------------------------------

# The viewer stand-in writes <name>.args into the working folder once the
# program has started it, which it does only after the output is complete.
expect_viewer() { # name, expected argument lines...
  local name="$1"; shift
  local deadline=$((SECONDS + 20))
  until [ -e "$run/$name.args" ]; do
    still_running
    [ "$SECONDS" -lt "$deadline" ] ||
      fail "no viewer was started for $name in 20s (the stand-in wrote no $name.args); the temporary folder holds: $(ls -A "$temp" | tr '\n' ' ')"
    sleep 0.1
  done
  local expected
  expected="$(printf '%s\n' "$@")"
  [ "$(cat "$run/$name.args")" = "$expected" ] ||
    fail "the viewer got the arguments:$(sed 's/^/ [/; s/$/]/' "$run/$name.args" | tr -d '\n'), expected:$(printf ' [%s]' "$@")"
}

expect_output() { # produced file, expected file
  cmp -s "$1" "$2" && return
  fail "$(basename "$1") differs from $(basename "$2"):
  produced: $(od -An -c "$1" | tr -s ' ' | head -c 600)
  expected: $(od -An -c "$2" | tr -s ' ' | head -c 600)"
}

# The output is written beside the target and renamed into place: nothing but
# the finished files may be left in the temporary folder.
expect_temp_folder() { # expected file names
  local seen expected
  seen="$(cd "$temp" && ls -A | sort | tr '\n' ' ')"
  expected="$(printf '%s\n' "$@" | sort | tr '\n' ' ')"
  [ "$seen" = "$expected" ] || fail "the temporary folder holds: $seen; expected: $expected"
}

# ---------------------------------------------------------------------------
# the session
# ---------------------------------------------------------------------------

step "opening the picture through \"&Open Image\" and the file chooser"
click 200 53
answer_chooser "$files/blocks.png"
expect_thumbnail "the loaded picture in its own colours" 000000 FFFFFF FF0000 00FF00 0000FF 646464 323232 656565
only_main_window

step "setting the output size: 5 % of the width, 2 lines"
# 5 % of 40 pixels is 2 characters, 4 cells a row; each cell samples one block.
type_into 144 274 5
type_into 280 242 2

step "converting to plain text with the default ramps"
click 176 324
expect_viewer text text "two words" "$temp/tempfile.txt"
expect_output "$temp/tempfile.txt" "$here/expected/plainDefaultRamps.txt"
only_main_window

step "choosing \"Lower Intensity Cutoff\" in the filter box and typing 80"
click 317 130
wait_for 10 "the filter box's list to open" filter_popup
read -r px py pw ph <<<"$popup"
# Three entries of equal height; the first is "Lower Intensity Cutoff".
xdotool mousemove --sync $((px + pw / 2)) $((py + ph / 6)) click 1
park_pointer
wait_for 10 "the filter box's list to close" filter_popup_gone
type_into 304 162 80
# Below the lower cutoff 80: red (73), green (28) and grey 50 turn black;
# grey 100 equals the median and is inverted to grey 155.
expect_thumbnail "the lower cutoff 80 (red, green and grey 50 black, grey 100 inverted)" \
  000000 FFFFFF 000000 000000 0000FF 9B9B9B 000000 656565

step "cancelling \"&Open Image\" in the file chooser"
click 200 53
cancel_chooser
only_main_window

step "converting to HTML: the cancelled open kept the picture and the cutoffs"
click 280 324
expect_viewer page page "$temp/tempfile.html"
expect_output "$temp/tempfile.html" "$here/expected/pageLowerCutoff80.html"
expect_thumbnail "the lower cutoff 80 still" 000000 FFFFFF 000000 000000 0000FF 9B9B9B 000000 656565
expect_temp_folder tempfile.txt tempfile.html
only_main_window

step "loading ramps through \"Open &Gradient\" and converting to plain text again"
click 288 52
answer_chooser "$files/ramps.gradient"
rm -f "$run/text.args"
click 176 324
expect_viewer text text "two words" "$temp/tempfile.txt"
expect_output "$temp/tempfile.txt" "$here/expected/plainLoadedRamps.txt"
expect_temp_folder tempfile.txt tempfile.html
only_main_window

step "pasting a picture from the clipboard with Ctrl+V"
# As an image viewer copies a picture: a PNG offered on the X clipboard by
# another client. The focus is on the convert button just clicked.
convert "$files/blocks.png" -flop "$files/mirrored.png" || fail "ImageMagick could not write the mirrored picture"
xclip -quiet -selection clipboard -target image/png -in "$files/mirrored.png" >"$work/xclip.log" 2>&1 &
xclip_pid=$!
offered() { xclip -out -selection clipboard -target TARGETS 2>/dev/null | grep -q '^image/png$'; }
wait_for 10 "the picture to be offered on the clipboard" offered
xdotool key --clearmodifiers ctrl+v
expect_thumbnail "the pasted picture, mirrored" 00FF00 FF0000 FFFFFF 000000 656565 323232 646464 0000FF
only_main_window
kill "$xclip_pid" 2>/dev/null; wait "$xclip_pid" 2>/dev/null

step "dragging the first picture from another program's window onto the dialog"
drag_source="${TESSARINE_DRAG_SOURCE:-}"
[ -x "$drag_source" ] || fail "no drag source program (TESSARINE_DRAG_SOURCE='$drag_source'; ctest sets it)"
"$drag_source" "$files/blocks.png" >"$work/dragSource.log" 2>&1 &
drag_pid=$!
source_window() { source_id="$(xdotool search --onlyvisible --name '^tessarine drag source$' 2>/dev/null | head -n 1)"; [ -n "$source_id" ]; }
wait_for 20 "the drag source's window" source_window
# Beside the dialog, not over it.
xdotool windowmove --sync "$source_id" $((OX + CW + 100)) "$OY"
eval "$(xdotool getwindowgeometry --shell "$source_id")"
# Pressed on the source, moved in steps (GTK starts a drag only after some
# motion) and released over the thumbnail.
from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2)) to_x=$((OX + 90)) to_y=$((OY + 90))
xdotool mousemove --sync "$from_x" "$from_y" mousedown 1
for i in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove "$((from_x + (to_x - from_x) * i / 10))" "$((from_y + (to_y - from_y) * i / 10))"
  sleep 0.1
done
sleep 0.3
xdotool mouseup 1
park_pointer
expect_thumbnail "the dragged picture" 000000 FFFFFF FF0000 00FF00 0000FF 646464 323232 656565
wait_for 10 "the drag source to see its drop taken" grep -q "drag ended: copied" "$work/dragSource.log"
kill "$drag_pid" 2>/dev/null; wait "$drag_pid" 2>/dev/null; drag_pid=""
only_main_window

step "closing the window with the close button of its title bar"
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
# openbox draws the close button as the rightmost square of the title bar.
xdotool mousemove --sync $((OX + CW + right - top / 2 - 1)) $((OY - top / 2)) click 1
park_pointer
watch_program=0
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_for 20 "the program to end after its close button was clicked" program_ended
wait "$program_pid"
status=$?
program_pid=""
[ "$status" = 0 ] || fail "the program ended with status $status"

step "checking config.ini and the working folder after exit"
expect_output "$run/config.ini" "$here/expected/settingsAfterExit.ini"
left_over="$(cd "$run" && ls -A | sort | tr '\n' ' ')"
[ "$left_over" = "config.ini page.args recordViewer.sh text.args " ] ||
  fail "the working folder holds: $left_over (a leftover of the settings save?)"
if grep -E -i 'critical|assert|sanitizer|runtime error|leak' "$work/program.log" >"$work/complaints.log"; then
  fail "the program complained on its output: $(head -n 5 "$work/complaints.log")"
fi

passed=1
echo "PASS: whole session as a user"
