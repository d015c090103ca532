#!/usr/bin/env bash
# Builds the native library, the host and the tests for aarch64 (the phone's processor) with
# Debian's cross toolchain, once with GCC and once with clang, and runs the tests under
# qemu-user. The arm64 libraries come from Debian's arm64 archive, unpacked into a sysroot
# (build-arm64/sysroot) with a private apt state: the build machine's own packages are never
# touched, and no foreign architecture is added to it.
#
# Usage: tools/cross-arm64.sh [gcc] [clang]     (default: both)
# Environment: MT_JOBS (parallel jobs, default: the number of processors, at most 8).
#
# Every step is repeated only when needed: a second run reuses the sysroot and both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build-arm64
sysroot=$work/sysroot
jobs=${MT_JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8
compilers=("$@")
[ ${#compilers[@]} -eq 0 ] && compilers=(gcc clang)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
started=$SECONDS
step() { printf '\n== %s (%ds)\n' "$*" $((SECONDS - started)); }

# --- 1. The build machine: the normal build's packages, the cross toolchain and qemu-user.
step "packages of the build machine"
tools/install-deps.sh
cross_tools=(crossbuild-essential-arm64 clang qemu-user)
missing=()
for p in "${cross_tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- 2. The arm64 sysroot.
# The -dev packages are unpacked with everything they depend on (pkg-config wants the .pc
# files of their private dependencies too), as they would be installed on an arm64 Debian.
packages=(
  libc6-dev libstdc++-12-dev libgcc-12-dev
  libsdl2-dev libsdl2-mixer-dev
  libpixman-1-dev libcairo2-dev libpng-dev zlib1g-dev
  libcurl4-openssl-dev libjansson-dev libpugixml-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev
)
wanted="${packages[*]}"
if [ "$(cat "$sysroot/.packages" 2>/dev/null)" != "$wanted" ]; then
  step "arm64 sysroot: fetching packages"
  apt=$work/apt
  rm -rf "$apt" "$sysroot"
  mkdir -p "$apt/etc/apt.conf.d" "$apt/etc/preferences.d" "$apt/lists/partial" \
    "$apt/archives/partial" "$sysroot"
  : >"$apt/status"
  # Only this file configures apt here (none of the build machine's apt.conf.d), but the
  # build machine's package sources and keys are used.
  cat >"$apt/apt.conf" <<EOF
Dir::Etc::Parts "$apt/etc/apt.conf.d";
Dir::Etc::PreferencesParts "$apt/etc/preferences.d";
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt";
Dir::Cache::archives "$apt/archives";
APT::Architecture "arm64";
APT::Architectures { "arm64"; };
APT::Install-Recommends "false";
APT::Get::AllowUnauthenticated "false";
Debug::NoLocking "true";
APT::Sandbox::User "root";
EOF
  export APT_CONFIG=$apt/apt.conf
  apt-get update -q
  apt-get install -y -q --download-only "${packages[@]}"
  step "arm64 sysroot: unpacking"
  for deb in "$apt"/archives/*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
  done
  unset APT_CONFIG
  # Absolute links point into the build machine; make them point into the sysroot.
  find "$sysroot" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
  done
  echo "$wanted" >"$sysroot/.packages"
  rm -rf "$apt/archives"
fi

# --- 3. The build machine's own build: its asset generator draws the pack for every build, and
# its meadowtale plays the reference runs the arm64 builds are compared with.
step "build for the build machine"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target meadowtale mt_asset_generator

# --- 4. Each compiler: configure, build, run the tests under qemu-user. The tests that start
# a Java VM are left out: the build machine's JDK cannot load an arm64 library.
jdk_include=$(dirname "$(dirname "$(realpath "$(command -v javac)")")")/include
for cc in "${compilers[@]}"; do
  dir=$work/$cc
  step "aarch64 with $cc: configure and build"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64-linux-gnu.cmake" \
    -DMT_CROSS_COMPILER="$cc" -DMT_ARM64_SYSROOT="$sysroot" -DMT_BUILD_BENCH=OFF -DMT_WERROR=ON \
    -DMT_JNI_INCLUDE="$jdk_include" -DMT_ASSET_GENERATOR="$root/build/assets-build/mt_asset_generator" \
    -DMT_REFERENCE_BINARY="$root/build/meadowtale" >/dev/null
  cmake --build "$dir" -j "$jobs"
  step "aarch64 with $cc: tests under qemu-user"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 900 -E '^(JavaVmBridge|JniTest)\.'
done

# --- 5. What the phone's library needs, with the sizes of the arm64 builds.
step "the arm64 library and what it needs"
lib=$work/${compilers[0]}/libmeadowtale_native.so
aarch64-linux-gnu-strip -o "$work/libmeadowtale_native.stripped.so" "$lib"
printf '%10s  %s\n' "$(stat -c %s "$lib")" "libmeadowtale_native.so (${compilers[0]}, with debug information)" \
  "$(stat -c %s "$work/libmeadowtale_native.stripped.so")" "libmeadowtale_native.so (stripped, as shipped)"
for needed in $(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  file=$(find "$sysroot/lib" "$sysroot/usr/lib" -name "$needed" 2>/dev/null | head -n 1)
  printf '%10s  %s\n' "$(stat -L -c %s "$file")" "$needed"
done
step "done"
