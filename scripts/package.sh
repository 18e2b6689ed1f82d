#!/usr/bin/env bash
# Builds Quillmere's Debian package and installs it: the program then starts from the
# application menu (or as `quillmere`) like any other desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd build && cpack -G DEB)
deb=$(ls build/quillmere_*.deb | head -n 1)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y "./$deb"
echo "Installed $deb"
