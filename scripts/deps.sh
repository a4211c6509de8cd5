#!/usr/bin/env bash
# Installs the Debian packages the tool needs: "build" for building and running it, "test" adds
# what the test suite needs. Installs only what is missing; safe to run again.
set -euo pipefail
mode=${1:-build}

build_pkgs=(
  g++ cmake ninja-build pkg-config
  libssl-dev libcurl4-openssl-dev rapidjson-dev zlib1g-dev libminizip-dev libboost-iostreams-dev
  libsdl2-dev libsdl2-image-dev libcairo2-dev libpango1.0-dev libfontconfig-dev libpugixml-dev libx11-dev
  fonts-noto-cjk fonts-liberation2 zip
)
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  tinyproxy microsocks openssl xvfb openbox xdotool curl unzip
)
# The object store of the tests (OpenStack Swift's S3 layer, scripts/s3store.sh) and s3cmd, the
# independent client that reads back what the tests stored: installed without recommends.
lean_test_pkgs=(swift-proxy swift-account swift-container swift-object memcached s3cmd)

pkgs=("${build_pkgs[@]}")
[ "$mode" = test ] && pkgs+=("${test_pkgs[@]}")

missing() {
  local p out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || out+=("$p")
  done
  echo "${out[@]:-}"
}

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
updated=0
install() {
  local need
  need=$(missing "$@")
  [ -z "$need" ] && return 0
  if [ $updated -eq 0 ]; then
    $SUDO apt-get update -qq
    updated=1
  fi
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need
}

install "${pkgs[@]}"
if [ "$mode" = test ]; then
  need=$(missing "${lean_test_pkgs[@]}")
  if [ -n "$need" ]; then
    [ $updated -eq 0 ] && $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need
  fi
fi
