# The Windows binaries: this same tree cross-built with mingw-w64, one
# sub-build per architecture. Each builds the plug-ins of that architecture
# (into the folders the native plug-ins use) and, with the tests, the
# Windows test programs (into windows/bin), which ctest runs under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/SubBuilds.cmake)
set(VELMORA_WINDOWS_BIN_DIR "${PROJECT_BINARY_DIR}/windows/bin")
set(VELMORA_WINDOWS_BITS)
foreach(arch ${VELMORA_WINDOWS_ARCHS})
  if(arch STREQUAL x86_64)
    set(bits 64)
  else()
    set(bits 32)
  endif()
  list(APPEND VELMORA_WINDOWS_BITS ${bits})
  velmora_sub_build(velmora_windows${bits}
    TOOLCHAIN toolchain-mingw-${arch}.cmake
    BINARY_DIR "${PROJECT_BINARY_DIR}/windows/win${bits}"
    ARGS -DVELMORA_BUILD_BENCH=OFF
         -DVELMORA_NATIVE_BINARY_DIR=${PROJECT_BINARY_DIR}
         -DVELMORA_WINDOWS_BIN_DIR=${VELMORA_WINDOWS_BIN_DIR})
endforeach()

# The VST 3 SDK's validator for Windows x64 (for the tests), with the posix thread model
# compilers that its threads need.
find_program(VELMORA_MINGW_POSIX_CXX x86_64-w64-mingw32-g++-posix)
find_program(VELMORA_MINGW_POSIX_CC x86_64-w64-mingw32-gcc-posix)
set(VELMORA_VST3_WINDOWS_VALIDATOR "")
if(VELMORA_BUILD_TESTS AND VELMORA_VST3 AND VELMORA_VST3_SDK_DIR AND "x86_64" IN_LIST VELMORA_WINDOWS_ARCHS)
  if(VELMORA_MINGW_POSIX_CXX AND VELMORA_MINGW_POSIX_CC)
    ExternalProject_Add(velmora_vst3_validator_win64
      SOURCE_DIR "${PROJECT_SOURCE_DIR}/cmake/vst3-validator"
      BINARY_DIR "${PROJECT_BINARY_DIR}/windows/vst3-validator"
      CMAKE_ARGS
        -DCMAKE_SYSTEM_NAME=Windows
        -DCMAKE_SYSTEM_PROCESSOR=x86_64
        -DCMAKE_C_COMPILER=${VELMORA_MINGW_POSIX_CC}
        -DCMAKE_CXX_COMPILER=${VELMORA_MINGW_POSIX_CXX}
        -DCMAKE_FIND_ROOT_PATH=/usr/x86_64-w64-mingw32
        -DCMAKE_BUILD_TYPE=Release
        -DVST3SDK_DIR=${VELMORA_VST3_SDK_DIR}
        -DOUTPUT_DIR=${VELMORA_WINDOWS_BIN_DIR}
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target validator --parallel
      INSTALL_COMMAND "")
    set(VELMORA_VST3_WINDOWS_VALIDATOR "${VELMORA_WINDOWS_BIN_DIR}/vst3_validator.exe")
  else()
    message(STATUS "Windows VST 3 validation off: x86_64-w64-mingw32-g++-posix not found "
      "(apt-get install g++-mingw-w64-x86-64-posix)")
  endif()
endif()
