# velmora_sub_build(<name> TOOLCHAIN <file> BINARY_DIR <dir> [ARGS <-Dx=y> ...])
# This same tree configured again with another toolchain (the Windows and
# arm64 builds), with this build's type, tests, SDK copies and format
# switches and install folders (a release installs the arm64 build on its
# own). The build step is left to ExternalProject, so the parent make's
# job limit covers the sub-build too.
include(ExternalProject)
function(velmora_sub_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TOOLCHAIN;BINARY_DIR" "ARGS")
  ExternalProject_Add(${name}
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${arg_BINARY_DIR}"
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${arg_TOOLCHAIN}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DVELMORA_BUILD_TESTS=${VELMORA_BUILD_TESTS}
      -DVELMORA_VENDOR_DIR=${VELMORA_VENDOR_DIR}
      -DVELMORA_BUILD_VST3=${VELMORA_VST3}
      -DFETCHCONTENT_SOURCE_DIR_VST3SDK=${VELMORA_VST3_SDK_DIR}
      -DVELMORA_BUILD_CLAP=${VELMORA_BUILD_CLAP}
      -DFETCHCONTENT_SOURCE_DIR_CLAP=${FETCHCONTENT_SOURCE_DIR_CLAP}
      -DVELMORA_BUILD_LV2=${VELMORA_BUILD_LV2}
      -DVELMORA_BUILD_CLI=${VELMORA_BUILD_CLI}
      -DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX}
      -DCMAKE_INSTALL_LIBDIR=${CMAKE_INSTALL_LIBDIR}
      ${arg_ARGS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endfunction()
