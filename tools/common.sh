# Shared by run.sh and test.sh: install what is missing, configure, build.
set -euo pipefail

QZ_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QZ_BUILD=${QZ_BUILD:-$QZ_ROOT/build}
QZ_PACKAGES=(qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n libsqlite3-dev
  libcurl4-openssl-dev libhpdf-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  python3-pyftpdlib poppler-utils xdotool cmake ninja-build g++ pkg-config imagemagick xvfb xauth libxcb1-dev)

qz_install_missing() {
  local missing=()
  for p in "${QZ_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

qz_build() {
  cmake -S "$QZ_ROOT" -B "$QZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$QZ_BUILD" -j "$(nproc)"
}
