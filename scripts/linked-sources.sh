#!/usr/bin/env bash
# linked-sources.sh BUILD_DIR LIST: writes LIST (fuzz/linked-sources.txt for build/fuzz) with the
# library sources whose objects the tree's recorded programs took at their last link. Such a tree
# compiles only those (cmake/LinkedSources.cmake); scripts/test.sh says when a list needs renewing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
list=$2
ls "$build"/linked/*.txt >/dev/null 2>&1 || { echo "no link records in $build/linked (the tree links with lld?)" >&2; exit 1; }
{
  echo "# Library sources the programs of this tree link: written by scripts/linked-sources.sh."
  # lld's lines: "referencing object<TAB>archive(member object)<TAB>symbol"; a thin archive names its
  # members from its own folder: <folder>/lib<name>.a(CMakeFiles/<name>.dir/<source>.o).
  # A unity batch's object (<folder>/CMakeFiles/<name>.dir/Unity/unity_<n>_cxx.cxx.o) stands for the
  # sources its batch file includes.
  cut -f2 "$build"/linked/*.txt | sed -nE 's#^(.*/)?[^/]+\.a\((.*)\.o\)$#\1\2#p' | sort -u \
    | while read -r member; do
        if [[ $member == */Unity/unity_*.cxx ]]; then
          [[ $member == /* ]] || member=$build/$member
          sed -nE 's#^\#include "(/.*)"$#\1#p' "$member"
        else
          echo "$member"
        fi
      done \
    | sed -E "s#^$build/##; s#CMakeFiles/[^/]+\.dir/##; s#(^|/)__/#\1../#g" \
    | sort -u | sed -E "s#^([^/])#$root/\1#" | xargs -r -d '\n' realpath -m --relative-to="$root" | sort -u \
    | while read -r source; do [ -f "$root/$source" ] && echo "$source"; done
} >"$list"
echo "$(grep -vc '^#' "$list") sources in $list"
