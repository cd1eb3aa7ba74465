#!/usr/bin/env bash
# Draws the programs' pictures into forms/: the main window's banner, the
# monitor tool bar's image strip and the bit buttons' glyphs. Magenta
# (255,0,255) is the transparent colour of strips and glyphs.
set -euo pipefail
cd "$(dirname "$0")/../forms"
im=/usr/bin/convert
bg='#FF00FF'

# Banner, 404 x 59.
$im -size 404x59 gradient:'#1E78D2'-'#0B3F7A' \
  -fill white -font DejaVu-Sans-Bold -pointsize 26 -annotate +16+38 'Mirquel' \
  -fill '#CFE3F7' -font DejaVu-Sans -pointsize 12 -annotate +150+36 'chat translation assistant' \
  -quality 90 banner.jpg

# One 16 x 16 glyph on the transparent colour: glyph <file> <draw primitives...>
glyph() {
  local out=$1; shift
  $im -size 16x16 xc:"$bg" "$@" -type TrueColor "BMP3:$out"
}

mkdir -p /tmp/velquin-assets
t=/tmp/velquin-assets
glyph $t/00.bmp -fill '#808080' -draw 'rectangle 3,3 12,12'                          # plain
glyph $t/01.bmp -fill '#1E78D2' -draw 'roundrectangle 1,3 14,11 2,2' -fill white -draw 'polygon 4,12 8,11 5,15'  # send language
glyph $t/02.bmp -fill '#2E9E5A' -draw 'rectangle 2,4 13,12' -stroke white -draw 'line 2,4 8,9 line 8,9 13,4'      # send method
glyph $t/03.bmp -fill '#D9A400' -draw 'circle 8,8 8,2'                                                    # spare
glyph $t/04.bmp -fill '#C62828' -draw 'rectangle 4,4 11,11'                                               # stop
glyph $t/05.bmp -fill '#6A1B9A' -draw 'circle 8,8 8,3'                                                    # spare
glyph $t/06.bmp -fill '#00838F' -draw 'polygon 3,3 13,8 3,13'                                             # spare
glyph $t/07.bmp -fill '#2E9E5A' -draw 'roundrectangle 1,3 14,11 2,2' -fill white -draw 'polygon 11,12 7,11 10,15' # receive language
glyph $t/08.bmp -fill '#455A64' -draw 'rectangle 2,2 13,13'                                               # spare
glyph $t/09.bmp -fill '#8D6E63' -draw 'rectangle 3,2 12,14' -stroke white -draw 'line 5,5 10,5 line 5,8 10,8 line 5,11 10,11'  # history
glyph $t/10.bmp -fill '#2E9E5A' -draw 'polygon 4,2 13,8 4,14'                                             # start
glyph $t/11.bmp -fill '#1E78D2' -draw 'circle 8,8 8,2' -fill white -draw 'rectangle 7,4 9,9'              # spare
$im $t/0*.bmp $t/1*.bmp +append -type TrueColor BMP3:toolbar.bmp

# Bit-button glyphs.
glyph glyph-start.bmp -fill '#2E9E5A' -draw 'polygon 4,2 13,8 4,14'
glyph glyph-stop.bmp -fill '#C62828' -draw 'rectangle 3,3 12,12'
glyph glyph-exit.bmp -fill '#8D6E63' -draw 'rectangle 3,1 10,14' -fill '#FFD54F' -draw 'polygon 9,8 15,4 15,12'
glyph glyph-ok.bmp -stroke '#2E9E5A' -strokewidth 3 -fill none -draw 'polyline 2,8 6,12 14,3'
glyph glyph-query.bmp -stroke '#1E78D2' -strokewidth 2 -fill none -draw 'circle 7,7 7,2 line 10,10 14,14'
# The send button has two glyphs side by side: enabled, disabled.
glyph $t/send-on.bmp -fill '#1E78D2' -draw 'polygon 1,2 15,8 1,14 4,8'
glyph $t/send-off.bmp -fill '#A0A0A0' -draw 'polygon 1,2 15,8 1,14 4,8'
$im $t/send-on.bmp $t/send-off.bmp +append -type TrueColor BMP3:glyph-send.bmp
rm -rf "$t"
echo "assets written to $(pwd)"
