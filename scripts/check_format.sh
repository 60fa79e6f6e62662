#!/usr/bin/env bash
# The test command's format stage: the C++ trees kept whole as clang-format makes them (each file by
# the nearest .clang-format), and every shell and Python script of the tree linted (shellcheck, pyflakes). Fails
# naming the files that differ and what the linters found. Debian 12's clang-format (14) decides;
# another version formats otherwise.
#   bash scripts/check_format.sh            checks
#   bash scripts/check_format.sh --fix      rewrites the C++ files that differ instead (linting stays)
set -euo pipefail
cd "$(dirname "$0")/.."

# The C++ trees checked: every one (the whole tree was laid out once, in the commit that
# .git-blame-ignore-revs lists).
trees=(app bench core fuzz model platform screens shell tests tools update vg)

fix=0
while [ $# -gt 0 ]; do
  case $1 in
    --fix) fix=1 ;;
    *) echo "check_format: unknown option $1 (--fix)" >&2; exit 2 ;;
  esac
  shift
done

missing() {
  echo "check_format: $1 is missing (bash scripts/deps.sh installs it)" >&2
  exit 1
}
cf=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
[ -n "$cf" ] || missing clang-format
command -v shellcheck >/dev/null || missing shellcheck
pyflakes=$(command -v pyflakes3 || true)
[ -n "$pyflakes" ] || missing pyflakes3

failed=0

# ---- the C++ trees
patterns=()
for t in "${trees[@]}"; do patterns+=("$t/*.h" "$t/*.cpp"); done
files=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] && files+=("$f")
done < <(git ls-files -z --cached --others --exclude-standard -- "${patterns[@]}")
if [ ${#files[@]} -eq 0 ]; then
  echo "check_format: no C++ files under ${trees[*]}" >&2
  exit 1
fi

if [ "$fix" = 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$cf" -i
  echo "check_format: ${#files[@]} files under ${trees[*]} formatted with $("$cf" --version | sed 's/.*version //')"
else
  # Batches side by side, each naming its files that differ (or saying what failed) once it ends.
  # shellcheck disable=SC2016  # expanded by the sh that runs each batch
  batch='out=$("$0" --dry-run --Werror "$@" 2>&1) && exit 0
names=$(printf "%s\n" "$out" | grep -E "^[^ :]+:[0-9]+:[0-9]+: error: code should be clang-formatted" | cut -d: -f1 | sort -u)
if [ -n "$names" ]; then printf "%s\n" "$names"; else printf "clang-format failed on %s: %s\n" "$*" "$out"; fi'
  bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 sh -c "$batch" "$cf" | sort -u)
  if [ -z "$bad" ]; then
    echo "check_format: ${#files[@]} files under ${trees[*]} as clang-format makes them"
  elif grep -q '^clang-format failed' <<<"$bad"; then
    echo "$bad" >&2
    failed=1
  else
    mapfile -t badfiles <<<"$bad"
    for f in "${badfiles[@]:0:3}"; do "$cf" "$f" | diff -u "$f" - | head -30 >&2 || true; done
    echo "check_format: ${#badfiles[@]} files differ from what clang-format makes of them:" >&2
    printf '  %s\n' "${badfiles[@]}" >&2
    echo "check_format: bash scripts/check_format.sh --fix rewrites them" >&2
    failed=1
  fi
fi

# ---- the shell and Python scripts: every .sh and .py file of the tree, and any other file whose first
# line starts a shell or Python (.ci/run, the install helper's template), so none is left out by its
# folder or its name.
shell=() python=()
sh_line='^#!.*[/ ](ba|da)?sh([[:space:]]|$)' py_line='^#!.*[/ ]python[0-9.]*([[:space:]]|$)'
while IFS= read -r -d '' f; do
  [ -f "$f" ] || continue
  case ${f##*/} in
    *.sh) shell+=("$f") ;;
    *.py) python+=("$f") ;;
    *)
      first=""
      IFS= read -r first <"$f" || true
      if [[ $first =~ $sh_line ]]; then
        shell+=("$f")
      elif [[ $first =~ $py_line ]]; then
        python+=("$f")
      fi
      ;;
  esac
done < <(git ls-files -z --cached --others --exclude-standard)
if [ ${#shell[@]} -gt 0 ] && ! shellcheck -f gcc "${shell[@]}" >&2; then
  echo "check_format: shellcheck found the faults above (a line that is right as it is takes a" >&2
  echo "  '# shellcheck disable=SC<n>  # why' above it)" >&2
  failed=1
fi
if [ ${#python[@]} -gt 0 ] && ! "$pyflakes" "${python[@]}" >&2; then
  echo "check_format: pyflakes found the faults above" >&2
  failed=1
fi
if [ "$failed" = 0 ]; then
  echo "check_format: ${#shell[@]} shell and ${#python[@]} Python scripts of the tree as shellcheck and pyflakes take them"
fi
exit "$failed"
