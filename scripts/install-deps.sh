#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game need. Safe to run again:
# nothing is fetched when all packages are already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  # the layout check of the sources (scripts/check-format.sh)
  clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev liblua5.3-dev libimgui-dev libtinyxml-dev
  zlib1g-dev libzip-dev libbz2-dev libarchive-dev liblzma-dev
  libfmt-dev nlohmann-json3-dev libmpg123-dev
  # the loopback store's connections between games on one machine, and the digests of the store's
  # tickets and password proofs
  libenet-dev libssl-dev
  libvorbis-dev libogg-dev libpng-dev libjpeg62-turbo-dev
  # the content generators: stb's PNG writer (picturegen, fontbaker) and font rasteriser
  # (fontbaker), and the TrueType fonts the game's bitmap fonts are baked from
  libstb-dev fonts-dejavu-core
  # the tools that make the pack and sound fixtures of the tests and benchmarks
  zip 7zip python3 sox vorbis-tools
  # a faster linker; the build falls back to lld or the system linker without it
  mold
  # clang with libFuzzer and its symboliser, for the fuzz configuration (fuzz/run.sh)
  clang-16 libclang-rt-16-dev llvm-16
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
