#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, as root. Safe to run again:
# packages already present are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libgtest-dev googletest
  xvfb xauth openbox xdotool x11-utils wmctrl imagemagick tesseract-ocr tesseract-ocr-eng
  fonts-dejavu-core fonts-noto-color-emoji chromium desktop-file-utils librsvg2-bin
  # The Windows program: cross-built with mingw-w64 (posix threads) and tested under Wine; its
  # icon packed with icoutils, its installer made with NSIS.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 icoutils nsis
  # Fuzzing with libFuzzer: clang and its runtimes.
  clang libclang-rt-14-dev llvm
)
if [ "${1:-}" = "--run-only" ]; then
  packages=(build-essential cmake ninja-build pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev)
elif [ "${1:-}" = "--demo" ]; then
  # The demo on a machine without a screen: a virtual display, a window manager, and the tools
  # that find and press the panel's button and take the screenshots.
  packages=(build-essential cmake ninja-build pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev
    xvfb xauth openbox xdotool x11-utils imagemagick tesseract-ocr tesseract-ocr-eng
    fonts-dejavu-core fonts-noto-color-emoji)
fi
# Node may come from elsewhere than Debian's archive (with npm inside it): ask for the commands.
command -v node >/dev/null || packages+=(nodejs)
case "${1:-}" in --run-only|--demo) ;; *) command -v npm >/dev/null || packages+=(npm) ;; esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # Another apt run (an unattended upgrade, say) may hold the lock: wait for it.
  apt-get -o DPkg::Lock::Timeout=900 update -qq
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -z "${1:-}" ] && [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
