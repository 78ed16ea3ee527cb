# The arm64 binaries: this same tree cross-built for aarch64 Linux. The
# sub-build writes every Linux plug-in the tree defines into arm64/<folder>
# (arm64/vst/Velmora4.so, ...) and, with the tests, the arm64 test programs
# into arm64/bin, which the native ctest runs under qemu-aarch64.
include(${CMAKE_CURRENT_LIST_DIR}/SubBuilds.cmake)
set(VELMORA_ARM64_DIR "${PROJECT_BINARY_DIR}/arm64")
set(VELMORA_ARM64_BIN_DIR "${VELMORA_ARM64_DIR}/bin")
velmora_sub_build(velmora_arm64
  TOOLCHAIN toolchain-aarch64-linux-gnu.cmake
  BINARY_DIR "${VELMORA_ARM64_DIR}/build"
  ARGS -DVELMORA_BUILD_BENCH=${VELMORA_BUILD_BENCH}
       -DVELMORA_GTEST_SOURCE_DIR=${VELMORA_GTEST_SOURCE_DIR}
       -DVELMORA_NATIVE_BINARY_DIR=${VELMORA_ARM64_DIR}
       -DVELMORA_ARM64_BIN_DIR=${VELMORA_ARM64_BIN_DIR})

# The arm64 plug-ins install under their own folder, in the layout they
# were built in; the test programs and the build tree stay behind.
install(DIRECTORY "${VELMORA_ARM64_DIR}/" DESTINATION "${VELMORA_ARM64_INSTALL_DIR}" USE_SOURCE_PERMISSIONS
  PATTERN "bin" EXCLUDE PATTERN "build" EXCLUDE)
