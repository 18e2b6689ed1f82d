#!/usr/bin/env bash
# Installs what the project needs on Debian 12: with --program only what building and running
# the program takes, with --package that and what making its Debian package takes; without
# either, everything it is tested and benchmarked with too. Safe to run again: it does nothing
# when all is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config
  nlohmann-json3-dev libzip-dev libsimdjson-dev libsqlite3-dev libnlopt-dev flite1-dev libzstd-dev
  libcurl4-openssl-dev libsecret-1-dev zlib1g-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev gstreamer1.0-plugins-good
  nodejs npm
  fonts-wqy-microhei
)
if [ "${1:-}" = "--package" ]; then
  APT_PACKAGES+=(dpkg-dev)
elif [ "${1:-}" != "--program" ]; then
  APT_PACKAGES+=(
    git clang-14 libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    chromium
    xvfb xauth xdotool libxtst-dev webkit2gtk-driver imagemagick poppler-utils
    apache2 apache2-utils openssl lame zip
    desktop-file-utils appstream dpkg-dev
  )
fi

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
# A newer Node.js installed outside apt serves as well as Debian's.
if command -v node >/dev/null && command -v npm >/dev/null; then
  keep=()
  for pkg in "${missing[@]}"; do [[ "$pkg" == nodejs || "$pkg" == npm ]] || keep+=("$pkg"); done
  missing=("${keep[@]+"${keep[@]}"}")
fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi

# npm packages, exactly as locked (for the program, without the test tools); skipped when
# node_modules already matches the lock file. Optional packages are native add-ons for node
# (a canvas for pdf.js on a server); the page never loads them.
full=node_modules/.quillmere-lock
npm_args=(--omit=optional)
stamp=$full
if [ "${1:-}" = "--program" ] || [ "${1:-}" = "--package" ]; then
  npm_args=(--omit=dev --omit=optional)
  stamp=node_modules/.quillmere-lock-program
fi
if ! cmp -s package-lock.json "$full" 2>/dev/null && ! cmp -s package-lock.json "$stamp" 2>/dev/null; then
  npm ci --ignore-scripts --no-audit --no-fund "${npm_args[@]}"
  cp package-lock.json "$stamp"
fi
