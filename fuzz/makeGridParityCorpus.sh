#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the seed corpus of gridParityFuzz: small JPEGs of every
# subsampling (baseline and progressive) and PNGs of every colour type,
# 1 to 64 pixels wide, each behind the target's three bytes (grid columns - 1,
# grid rows - 1, background choice) with a grid that makes the streaming
# decoder skip rows, or average blocks. Needs ImageMagick's convert and
# cjpeg (libjpeg-turbo-progs).
#   bash fuzz/makeGridParityCorpus.sh [folder]   (default fuzz/corpus/gridParityFuzz)
set -euo pipefail

out=${1:-"$(dirname "$0")/corpus/gridParityFuzz"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Sharp edges, stripes and ramps, so that a wrong row, column or upsampled
# neighbour changes the bytes; with alpha, some pixels fully clear.
pattern() { # width height file [alpha]
    local alpha=()
    if [ "${4:-}" = alpha ]; then
        alpha=(-alpha set -channel A -fx "(i+j)%5==0 ? 0 : (i%3==0 ? 1 : ((i*40+j)%256)/255)")
    fi
    convert -size "$1x$2" xc: -channel R -fx "i/max(1,w-1)" \
        -channel G -fx "((floor(i/3)+j)%2)*0.8+(j%32)/255" \
        -channel B -fx "((i*i+j*7)%37)/37" "${alpha[@]}" +channel -depth 8 "$3"
}

# The target's input: the grid and the background choice, then the file.
entry() { # columns rows background file name
    {
        # shellcheck disable=SC2059 # the format is the three bytes, as octal escapes
        printf "\\$(printf %03o $(($1 - 1)))\\$(printf %03o $(($2 - 1)))\\$(printf %03o "$3")"
        cat "$4"
    } >"$out/$5"
}

# Rows that skip: fewer than the picture's, not dividing it (nearest pixel),
# and for every fourth picture a divisor (block average).
gridRows() { # height index
    if [ $(($2 % 4)) -eq 3 ] && [ $(($1 % 2)) -eq 0 ]; then echo $(($1 / 2)); else echo $(($1 * 2 / 5 + 1)); fi
}
gridColumns() { # width index
    case $(($2 % 3)) in
    0) echo 108 ;;
    1) echo "$1" ;;
    *) echo $((2 * $1 + 1)) ;;
    esac
}

widths=(1 2 3 4 5 7 8 9 16 33 64)
height=46

jpegKinds=(
    "444:-sample 1x1"
    "422:-sample 2x1"
    "420:-sample 2x2"
    "440:-sample 1x2"
    "grey:-grayscale"
)
index=0
for kind in "${jpegKinds[@]}"; do
    name=${kind%%:*}
    options=${kind#*:}
    for mode in base prog; do
        for width in "${widths[@]}"; do
            pattern "$width" "$height" "$work/p.ppm"
            extra=()
            [ "$mode" = prog ] && extra=(-progressive)
            # shellcheck disable=SC2086 # options are words
            cjpeg -quality 40 $options "${extra[@]}" -outfile "$work/p.jpg" "$work/p.ppm"
            entry "$(gridColumns "$width" $index)" "$(gridRows $height $index)" 0 "$work/p.jpg" \
                "jpeg-$name-$mode-w$width"
            index=$((index + 1))
        done
    done
done

# Rarer layouts, baseline only: colours at a quarter width, colours taller
# than the brightness, mixed factors, and restart markers every row.
rareKinds=(
    "411:-sample 4x1"
    "410:-sample 4x2"
    "chromaTall:-sample 1x1,1x2,1x2"
    "mixed:-sample 2x2,2x1,1x2"
    "420restart:-sample 2x2 -restart 1"
)
for kind in "${rareKinds[@]}"; do
    name=${kind%%:*}
    options=${kind#*:}
    for width in 1 3 4 5 9 33; do
        pattern "$width" "$height" "$work/p.ppm"
        # shellcheck disable=SC2086 # options are words
        cjpeg -quality 40 $options -outfile "$work/p.jpg" "$work/p.ppm"
        entry "$(gridColumns "$width" $index)" "$(gridRows $height $index)" 0 "$work/p.jpg" "jpeg-$name-w$width"
        index=$((index + 1))
    done
done

pngKinds=(
    "rgb::PNG24:"
    "rgba:alpha:PNG32:"
    "transparentColour:alphaBinary:PNG24:"
    "palette::PNG8:"
    "paletteClear:alphaBinary:PNG8:"
    "rgb16::PNG48:"
    "rgba16:alpha:PNG64:"
    "grey:-type Grayscale -depth 8:"
    "grey1:-type Grayscale -depth 1:"
    "grey16:-type Grayscale -depth 16:"
    "greyAlpha:alpha -type GrayscaleAlpha -depth 8:"
    "interlaced:alpha -interlace PNG:PNG32:"
)
pngWidths=(1 3 4 17 64)
index=0
for kind in "${pngKinds[@]}"; do
    IFS=: read -r name options prefix _ <<<"$kind"
    for width in "${pngWidths[@]}"; do
        source="$work/s.miff"
        made=$options
        case $options in
        alphaBinary*)
            pattern "$width" 23 "$source" alpha
            convert "$source" -channel A -threshold 50% +channel "$source"
            made=${options#alphaBinary}
            ;;
        alpha*)
            pattern "$width" 23 "$source" alpha
            made=${options#alpha}
            ;;
        *) pattern "$width" 23 "$source" ;;
        esac
        # shellcheck disable=SC2086 # options are words
        convert "$source" $made -define png:exclude-chunks=date,time,tEXt,zTXt "${prefix:+$prefix:}$work/p.png"
        # Every other PNG laid over a background, with an odd choice byte.
        entry "$(gridColumns "$width" $index)" "$(gridRows 23 $index)" $(((index % 2) * (2 * index + 1) % 256)) \
            "$work/p.png" "png-$name-w$width"
        index=$((index + 1))
    done
done
