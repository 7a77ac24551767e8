#!/usr/bin/env bash
# Installs what the build needs (Debian 12), configures and builds incrementally, then
#   scripts/setup.sh run   – serves the bundled example workspace
#   scripts/setup.sh test  – runs every test through CTest
#   scripts/setup.sh build – only builds
#   scripts/setup.sh fuzz  – builds the libFuzzer targets with clang 19 in build-fuzz/ and
#                            runs each for 60 s (a developer tool; CI does not run it)
set -euo pipefail
mode="${1:-build}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SORVIK_BUILD_DIR:-$root/build}"

packages=(
  cmake g++ make ninja-build pkg-config ca-certificates curl git openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libcurl4-openssl-dev libspdlog-dev libfmt-dev nlohmann-json3-dev
  libyaml-cpp-dev libtomlplusplus-dev libcmark-gfm-dev libcmark-gfm-extensions-dev
  libpcre2-dev libarchive-dev libvips-dev libhowardhinnant-date-dev tzdata
  libicu-dev libssl-dev libzstd-dev libbz2-dev zlib1g-dev libcsv-dev libsimdjson-dev
  libnghttp2-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi

# npm fetches the QuickJS sources; Debian's npm brings node with it.
command -v npm >/dev/null || {
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y --no-install-recommends npm
}
"$root/scripts/fetch-quickjs.sh"

jobs="$(nproc)"
if [ "$mode" = fuzz ]; then
  fuzz_packages=(clang-19 libclang-rt-19-dev)
  missing=()
  for p in "${fuzz_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    $sudo_cmd apt-get update
    $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  fuzz_build="${SORVIK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
  if [ ! -f "$fuzz_build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 -DSORVIK_FUZZ=ON
  fi
  cmake --build "$fuzz_build" -j "$jobs" --target fuzz_yaml fuzz_template fuzz_filters
  exec ctest --test-dir "$fuzz_build" -R '_60s$' -j 3 --output-on-failure
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j "$jobs"

case "$mode" in
  build) ;;
  test)
    ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600
    ;;
  run)
    cd "$root/examples/blog"
    exec "$build/sorvik-publish/sorvik-publish" serve
    ;;
  *) echo "usage: scripts/setup.sh [build|test|run|fuzz]" >&2; exit 2 ;;
esac
