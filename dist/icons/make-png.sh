#!/bin/sh
# Draws the PNG sizes of the hicolor icon after kolvari.svg (ImageMagick, DejaVu Sans Bold):
#   dist/icons/make-png.sh        (run again after a change of the SVG, then commit the PNGs)
set -eu
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
for s in 16 32 48 64 128 256; do
  # Drawn at 256 pixels, as in the SVG, then scaled down.
  convert -size 256x256 xc:none \
    -fill '#2E6B4F' -draw 'roundrectangle 0,0 255,255 42,42' \
    -fill none -stroke '#F2C14E' -strokewidth 21 -draw 'stroke-linecap round' \
    -draw 'line 31,205 102,159' -draw 'line 102,159 154,192' -draw 'line 154,192 225,128' \
    -stroke none -fill white -font "$font" -pointsize 154 -gravity north -annotate +0+8 K \
    -resize "${s}x${s}" "kolvari-$s.png"
done
