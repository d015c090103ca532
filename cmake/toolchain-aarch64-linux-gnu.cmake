# Cross build for 64-bit ARM Linux (aarch64) against an unpacked Debian arm64 sysroot, with
# Debian's cross toolchain. tools/cross-arm64.sh makes the sysroot and uses this file:
#   cmake -S . -B build-arm64/gcc -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake \
#         [-DMT_CROSS_COMPILER=gcc|clang] [-DMT_ARM64_SYSROOT=DIR]
# Executables built here run on an x86-64 machine through qemu-user (the emulator below is what
# ctest and the tests use to start them).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MT_CROSS_TRIPLE aarch64-linux-gnu)

if(NOT MT_CROSS_COMPILER)
  set(MT_CROSS_COMPILER gcc)
endif()
if(NOT MT_ARM64_SYSROOT)
  get_filename_component(MT_ARM64_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build-arm64/sysroot ABSOLUTE)
endif()
# try_compile projects read this file again and need the same choices.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MT_CROSS_COMPILER MT_ARM64_SYSROOT)

if(MT_CROSS_COMPILER STREQUAL "gcc")
  set(CMAKE_C_COMPILER ${MT_CROSS_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${MT_CROSS_TRIPLE}-g++)
elseif(MT_CROSS_COMPILER STREQUAL "clang")
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${MT_CROSS_TRIPLE})
  set(CMAKE_CXX_COMPILER_TARGET ${MT_CROSS_TRIPLE})
  # clang finds the GCC runtime (crt files, libgcc, libstdc++) in the sysroot and links with
  # the cross binutils' linker.
else()
  message(FATAL_ERROR "MT_CROSS_COMPILER must be gcc or clang, not ${MT_CROSS_COMPILER}")
endif()

set(CMAKE_SYSROOT ${MT_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${MT_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR}
  "${MT_ARM64_SYSROOT}/usr/lib/${MT_CROSS_TRIPLE}/pkgconfig:${MT_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${MT_ARM64_SYSROOT})

# The loader and the shared libraries of the target come from the sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${MT_ARM64_SYSROOT})
