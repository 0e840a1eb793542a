#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
source "$(dirname "$0")/tools/common.sh"
qz_install_missing
qz_build
cd "$QZ_BUILD"
ctest --output-on-failure -j "$(nproc)" --timeout 600
