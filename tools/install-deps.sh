#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, as root. Safe to run again:
# packages already present are left alone. One line a step; apt's and npm's own output goes to
# build/setup.log.
#
#   tools/install-deps.sh              everything the test command needs
#   tools/install-deps.sh --run-only   building and running the program on a screen
#   tools/install-deps.sh --demo       the same, and the demo on a virtual display
#   tools/install-deps.sh --package    building the program and its Debian package
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/steps.sh

packages=(
  build-essential cmake ninja-build pkg-config git file gettext
  libgtk-3-dev libwebkit2gtk-4.1-dev libgtest-dev googletest
  xvfb xauth openbox xdotool x11-utils wmctrl imagemagick tesseract-ocr tesseract-ocr-eng
  fonts-dejavu-core fonts-noto-color-emoji chromium desktop-file-utils librsvg2-bin
  # The package test: Debian's checker, the AppStream validator and man to render the page.
  lintian appstream man-db
  # The fresh-machine test: a minimal Debian root to run the README's commands in.
  debootstrap
  # The Windows program: cross-built with mingw-w64 (posix threads) and tested under Wine; its
  # icon packed with icoutils, its installer made with NSIS.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 icoutils nsis
  # Fuzzing with libFuzzer: clang and its runtimes.
  clang libclang-rt-14-dev llvm
)
build=(build-essential cmake ninja-build pkg-config gettext libgtk-3-dev libwebkit2gtk-4.1-dev)
case "${1:-}" in
  "") ;;
  --run-only) packages=("${build[@]}") ;;
  # The demo on a machine without a screen: a virtual display, a window manager, and the tools
  # that find and press the panel's button, close the window and take the screenshots.
  --demo) packages=("${build[@]}" xvfb xauth openbox xdotool x11-utils wmctrl imagemagick
            tesseract-ocr tesseract-ocr-eng fonts-dejavu-core fonts-noto-color-emoji) ;;
  # CPack's Debian package takes its dependencies from dpkg-shlibdeps, which needs `file`.
  --package) packages=("${build[@]}" file) ;;
  *) echo "usage: tools/install-deps.sh [--run-only | --demo | --package]" >&2; exit 2 ;;
esac
# Node may come from elsewhere than Debian's archive (with npm inside it): ask for the commands.
case "${1:-}" in --package) ;; *) command -v node >/dev/null || packages+=(nodejs) ;; esac
[ -n "${1:-}" ] || command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # Another apt run (an unattended upgrade, say) may hold the lock: wait for it.
  step "Reading Debian's package lists" apt-get -o DPkg::Lock::Timeout=900 update
  step "Installing ${#missing[@]} Debian packages and what they need" \
    apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"
fi

if [ -z "${1:-}" ] && [ ! -d node_modules/playwright-core ]; then
  step "Installing the page tests' driver from npm" npm ci --no-audit --no-fund
fi
