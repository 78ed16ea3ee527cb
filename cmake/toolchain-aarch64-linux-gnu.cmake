# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu and
# its sysroot. Programs built here run on x86-64 under qemu-aarch64, which
# finds the ARM C and C++ libraries in the same sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VELMORA_AARCH64_TRIPLE aarch64-linux-gnu)
find_program(VELMORA_AARCH64_CXX NAMES ${VELMORA_AARCH64_TRIPLE}-g++)
find_program(VELMORA_AARCH64_CC NAMES ${VELMORA_AARCH64_TRIPLE}-gcc)
if(NOT VELMORA_AARCH64_CXX OR NOT VELMORA_AARCH64_CC)
  message(FATAL_ERROR "${VELMORA_AARCH64_TRIPLE}-g++ not found: install g++-aarch64-linux-gnu (scripts/install-deps.sh)")
endif()
set(CMAKE_CXX_COMPILER ${VELMORA_AARCH64_CXX})
set(CMAKE_C_COMPILER ${VELMORA_AARCH64_CC})  # for GoogleTest's project() only
set(VELMORA_AARCH64_SYSROOT /usr/${VELMORA_AARCH64_TRIPLE})
# The cross toolchain's sysroot, and / for the arm64 libraries Debian's
# multiarch packages put in /usr/lib/aarch64-linux-gnu (libsndfile1-dev:arm64
# and the others the command-line host links).
set(CMAKE_FIND_ROOT_PATH ${VELMORA_AARCH64_SYSROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
# Debian's arch-independent headers (/usr/include) serve every architecture.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(VELMORA_QEMU_AARCH64 qemu-aarch64)
if(VELMORA_QEMU_AARCH64)
  # The sysroot's own C and C++ libraries before the multiarch ones (see
  # VELMORA_ARM64_RUN in VelmoraTesting.cmake).
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_QEMU_AARCH64} -L ${VELMORA_AARCH64_SYSROOT}
    -E LD_LIBRARY_PATH=${VELMORA_AARCH64_SYSROOT}/lib)
endif()
