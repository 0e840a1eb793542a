#!/usr/bin/env bash
# Installs what is missing, builds and starts QZ.
source "$(dirname "$0")/tools/common.sh"
qz_install_missing
qz_build -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF
bin="$QZ_BUILD/bin"
# First run: ask for the installation secrets that ORBCFG.INI still lacks.
if [ -t 0 ]; then
  "$QZ_ROOT/tools/secrets.sh" "$bin/ORBCFG.INI"
fi
exec "$bin/qz"
