#!/usr/bin/env bash
# Whole-process time per picture: pixpack converting a folder holding one
# 800x480 24-bit BMP (diffused, as QZ runs it) against ImageMagick's convert
# doing Floyd-Steinberg to the same 5-6-5 palette; and pixpack's peak memory
# against the picture's size.
#
#   bench/pixpack_vs_convert.sh [path/to/pixpack]      (N=20 pictures by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pixpack=${1:-$root/build/bin/pixpack}
count=${N:-20}
im=${CONVERT:-}
if [ -z "$im" ]; then
  if [ -x /usr/bin/convert ]; then im=/usr/bin/convert; else im=$(command -v convert); fi
fi
[ -x "$pixpack" ] || { echo "pixpack not found: $pixpack" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/im"

for i in $(seq "$count"); do
  "$im" -seed "$i" -size 800x480 plasma:fractal -type truecolor "BMP3:$work/src/pic$i.bmp"
  mkdir "$work/pp$i"
  cp "$work/src/pic$i.bmp" "$work/pp$i/TEMP.bmp"
done
# Every colour of the display: 5 bits red, 6 green, 5 blue.
python3 - "$work/pal565.ppm" <<'PY'
import sys
px = bytearray()
for i in range(65536):
    px += bytes(((i >> 11) * 255 // 31, ((i >> 5) & 63) * 255 // 63, (i & 31) * 255 // 31))
open(sys.argv[1], "wb").write(b"P6\n256 256\n255\n" + bytes(px))
PY

now() { date +%s%N; }
t0=$(now)
for i in $(seq "$count"); do
  "$pixpack" "$work/pp$i" >/dev/null
done
t1=$(now)
for i in $(seq "$count"); do
  "$im" "$work/src/pic$i.bmp" -dither FloydSteinberg -remap "$work/pal565.ppm" -type truecolor "BMP3:$work/im/pic$i.bmp"
done
t2=$(now)

for i in $(seq "$count"); do
  [ "$(stat -c %s "$work/pp$i/TEMP.bin")" -eq 768000 ] || { echo "pixpack output missing for picture $i" >&2; exit 1; }
done
rss_kb=$(/usr/bin/time -f %M "$pixpack" "$work/pp1" 2>&1 >/dev/null | tail -1)
pic_bytes=$(stat -c %s "$work/src/pic1.bmp")

awk -v n="$count" -v a="$t0" -v b="$t1" -v c="$t2" -v rss="$rss_kb" -v pic="$pic_bytes" 'BEGIN {
  pp = (b - a) / n / 1e6; imt = (c - b) / n / 1e6; ratio = imt / pp; mem = rss * 1024 / pic
  printf "pictures:            %d x 800x480 24-bit\n", n
  printf "pixpack per picture: %8.2f ms\n", pp
  printf "convert per picture: %8.2f ms\n", imt
  printf "speed-up:            %8.1f x   (goal: at least 40)  %s\n", ratio, (ratio >= 40 ? "OK" : "MISSED")
  printf "pixpack peak memory: %8d KB = %.2f x the %d-byte picture   (goal: at most 3)  %s\n", rss, mem, pic, (mem <= 3 ? "OK" : "MISSED")
  exit (ratio >= 40 && mem <= 3) ? 0 : 1
}'
