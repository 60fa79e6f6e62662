#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, only what is missing, without prompts.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache git
  # the format check (scripts/check_format.sh) and git clang-format: Debian 12's is version 14; the
  # linters of its shell and Python scripts
  clang-format shellcheck pyflakes3
  # libraries
  zlib1g-dev libminizip-dev libpcre2-dev libssl-dev libglib2.0-dev libpugixml-dev nlohmann-json3-dev
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libfontconfig-dev fontconfig fonts-wine fonts-dejavu-core fonts-liberation2
  libsdl2-dev libcurl4-openssl-dev libarchive-dev
  liblitehtml-dev
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev lld
  socat python3 python3-pymodbus dpkg-dev openssl python3-serial-asyncio mbpoll zip unzip xvfb xauth locales
  xdotool x11-apps x11-utils libxext-dev openbox
  xclip
  # a CJK font the text tests add to one suite's own process (the others run without it)
  fonts-droid-fallback
  # the package check (tests/package/package_test.sh)
  lintian desktop-file-utils
  libmodbus-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq </dev/null
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
