# The Windows binaries: this same tree cross-built with mingw-w64, one
# sub-build per architecture. Each builds the plug-ins of that architecture
# (into the folders the native plug-ins use) and, with the tests, the
# Windows test programs (into windows/bin), which ctest runs under Wine.
include(ExternalProject)
set(VELMORA_WINDOWS_BIN_DIR "${PROJECT_BINARY_DIR}/windows/bin")
set(VELMORA_WINDOWS_BITS)
foreach(arch ${VELMORA_WINDOWS_ARCHS})
  if(arch STREQUAL x86_64)
    set(bits 64)
  else()
    set(bits 32)
  endif()
  list(APPEND VELMORA_WINDOWS_BITS ${bits})
  ExternalProject_Add(velmora_windows${bits}
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${PROJECT_BINARY_DIR}/windows/win${bits}"
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-${arch}.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DVELMORA_BUILD_TESTS=${VELMORA_BUILD_TESTS}
      -DVELMORA_BUILD_BENCH=OFF
      -DVELMORA_BUILD_CLAP=${VELMORA_BUILD_CLAP}
      -DVELMORA_VENDOR_DIR=${VELMORA_VENDOR_DIR}
      -DFETCHCONTENT_SOURCE_DIR_CLAP=${FETCHCONTENT_SOURCE_DIR_CLAP}
      -DVELMORA_NATIVE_BINARY_DIR=${PROJECT_BINARY_DIR}
      -DVELMORA_WINDOWS_BIN_DIR=${VELMORA_WINDOWS_BIN_DIR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endforeach()
