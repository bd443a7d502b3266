#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs. As root it installs what is
# missing with apt-get; otherwise it names what is missing and stops.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libssl-dev libsdl2-dev libfreetype-dev libcurl4-openssl-dev
  libfftw3-dev libsquish-dev openssl clang libclang-rt-14-dev lld clang-format clang-tidy
  libepoxy-dev libegl1 libegl-mesa0 libgl1 libgl1-mesa-dri libmojoshader-dev
  glslang-dev glslang-tools libspirv-cross-c-shared-dev libfontconfig-dev fonts-unifont
  libx11-dev xvfb x11-apps xfonts-base
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libopenal-dev libsndfile1-dev libvorbis-dev libogg-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages (install them as root): ${missing[*]}" >&2
  exit 1
fi
