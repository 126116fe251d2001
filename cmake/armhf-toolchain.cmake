# Cross build for the device: 32-bit ARM Linux with hardware floating point (Debian armhf).
# Compilers and pkg-config are the armhf ones; libraries come from the multiarch folders that the
# armhf development packages fill (scripts/install-deps armhf). Tests and test discovery run the
# built programs through qemu-arm in user mode, so no binfmt_misc registration is needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# Everything is built with this one compiler: its notes on the argument passing that changed in
# GCC 7.1 concern no interface here.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
# The host's pkg-config would hand out the amd64 libraries.
set(PKG_CONFIG_EXECUTABLE arm-linux-gnueabihf-pkg-config CACHE FILEPATH "pkg-config for armhf")

# The armhf libraries, loader included, are installed beside the native ones (multiarch), so the
# host's root is the emulator's library root. The cross toolchain's private copy of the C library
# (/usr/arm-linux-gnueabihf) must not be the run-time one: its loader need not match that libc.
find_program(FLASHAPPS_QEMU_ARM NAMES qemu-arm-static qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FLASHAPPS_QEMU_ARM} -L /)
