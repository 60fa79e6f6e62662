#!/usr/bin/env bash
# The trees kept whole as clang-format makes them (each by the nearest .clang-format): fails naming the
# files that differ. --fix rewrites them instead. Elsewhere the style applies to the lines a change
# touches (git clang-format). Debian 12's clang-format (14) decides; another version formats otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
trees=(vg)
cf=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
if [ -z "$cf" ]; then
  echo "check_format: clang-format is missing (bash scripts/deps.sh installs it)" >&2
  exit 1
fi

files=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] && files+=("$f")
done < <(git ls-files -z --cached --others --exclude-standard -- "${trees[@]/%//*.h}" "${trees[@]/%//*.cpp}")
if [ ${#files[@]} -eq 0 ]; then
  echo "check_format: no files under ${trees[*]}" >&2
  exit 1
fi

if [ "${1:-}" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$cf" -i
  echo "check_format: ${#files[@]} files under ${trees[*]} formatted with $("$cf" --version | sed 's/.*version //')"
  exit 0
fi

# Batches side by side, each naming its files that differ (or saying what failed) once it ends.
batch='out=$("$0" --dry-run --Werror "$@" 2>&1) && exit 0
names=$(printf "%s\n" "$out" | grep -E "^[^ :]+:[0-9]+:[0-9]+: error: code should be clang-formatted" | cut -d: -f1 | sort -u)
if [ -n "$names" ]; then printf "%s\n" "$names"; else printf "clang-format failed on %s: %s\n" "$*" "$out"; fi'
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 sh -c "$batch" "$cf" | sort -u)
if [ -z "$bad" ]; then
  echo "check_format: ${#files[@]} files under ${trees[*]} as clang-format makes them"
  exit 0
fi
if grep -q '^clang-format failed' <<<"$bad"; then
  echo "$bad" >&2
  exit 1
fi
for f in $(echo "$bad" | head -3); do "$cf" "$f" | diff -u "$f" - | head -30 >&2 || true; done
echo "check_format: $(echo "$bad" | wc -l) files differ from what clang-format makes of them:" >&2
echo "$bad" | sed 's/^/  /' >&2
echo "check_format: bash scripts/check_format.sh --fix rewrites them" >&2
exit 1
