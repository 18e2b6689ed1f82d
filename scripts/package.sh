#!/usr/bin/env bash
# Builds Quillmere's Debian package and installs it: the program then starts from the
# application menu (or as `quillmere`) like any other desktop program. Only what building the
# program needs is installed (no test tools), and only the program is built, in build-package/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
export QM_BUILD_DIR=build-package
scripts/build.sh -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCHMARKS=OFF
(cd build-package && cpack -G DEB)
deb=$(ls build-package/quillmere_*.deb | head -n 1)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y "./$deb"
echo "Installed $deb"
