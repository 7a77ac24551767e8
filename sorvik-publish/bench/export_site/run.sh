#!/bin/sh
# Whole-process timing of `serve --export` over a generated blog corpus.
# Usage: run.sh SITE_DIR [PROGRAM]
#   SITE_DIR: a folder holding content/post/*.md (for example a corpus generator's
#   "plain" site of 10 000 posts); the bench theme below is copied into it.
# Writes SITE_DIR/dist and prints the wall time and peak memory of the export.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
site=$1
program=${2:-"$here/../../../build/sorvik-publish/sorvik-publish"}
mkdir -p "$site/theme"
rm -rf "$site/theme/bench" "$site/dist"
cp -r "$here/theme/bench" "$site/theme/bench"
cd "$site"
SORVIK_LOG=warn /usr/bin/time -f "wall %e s, peak %M KB" "$program" serve -e --theme bench >/dev/null
