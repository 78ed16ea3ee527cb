# The tools the optional parts need, found once. Each part that cannot be
# built or run switches itself off with one message saying what to install
# (scripts/install-deps.sh installs all of them).

# Windows cross compilers: Debian's mingw-w64 with the win32 thread model,
# so no winpthread DLL is needed.
set(VELMORA_WINDOWS_ARCHS)
if(VELMORA_BUILD_WINDOWS AND NOT CMAKE_CROSSCOMPILING)
  foreach(arch x86_64 i686)
    string(REPLACE "_" "-" package_arch ${arch})
    find_program(VELMORA_MINGW_${arch} NAMES ${arch}-w64-mingw32-g++-win32 ${arch}-w64-mingw32-g++)
    if(VELMORA_MINGW_${arch})
      list(APPEND VELMORA_WINDOWS_ARCHS ${arch})
    else()
      message(STATUS "Windows ${arch} build off: ${arch}-w64-mingw32-g++ not found "
        "(apt-get install g++-mingw-w64-${package_arch}-win32)")
    endif()
  endforeach()
endif()

# Wine runs the Windows test programs.
set(VELMORA_WINE "")
if(VELMORA_WINDOWS_ARCHS AND VELMORA_BUILD_TESTS)
  find_program(VELMORA_WINE_PROGRAM wine)
  if(VELMORA_WINE_PROGRAM)
    set(VELMORA_WINE "${VELMORA_WINE_PROGRAM}")
  else()
    message(STATUS "Windows tests off: wine not found (apt-get install wine wine64 wine32:i386); "
      "the Windows binaries are built but not run")
  endif()
endif()

# Ardour renders through the Linux plug-ins as a real host.
set(VELMORA_ARDOUR_LUA "")
if(VELMORA_TEST_ARDOUR AND VELMORA_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  find_program(VELMORA_ARDOUR_LUA_PROGRAM NAMES ardour7-lua)
  if(VELMORA_ARDOUR_LUA_PROGRAM)
    set(VELMORA_ARDOUR_LUA "${VELMORA_ARDOUR_LUA_PROGRAM}")
  else()
    message(STATUS "Ardour tests off: ardour7-lua not found (apt-get install ardour)")
  endif()
endif()

# clang++ builds the fuzz targets and the sanitizer batteries.
set(VELMORA_CLANGXX "")
if(VELMORA_BUILD_FUZZ AND VELMORA_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  find_program(VELMORA_CLANGXX_PROGRAM NAMES clang++ clang++-14)
  if(VELMORA_CLANGXX_PROGRAM)
    set(VELMORA_CLANGXX "${VELMORA_CLANGXX_PROGRAM}")
  else()
    message(STATUS "Fuzz targets and sanitizer batteries off: clang++ not found "
      "(apt-get install clang libclang-rt-14-dev)")
  endif()
endif()

# LV2 (Linux only): the headers build the plug-ins; in the tests lilv's
# library hosts them, lv2apply renders files through them and lv2_validate
# (a script around sord_validate) checks their descriptions.
set(VELMORA_LV2 OFF)
if(VELMORA_BUILD_LV2 AND NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(VELMORA_LV2_HEADERS QUIET IMPORTED_TARGET lv2)
  endif()
  if(TARGET PkgConfig::VELMORA_LV2_HEADERS)
    set(VELMORA_LV2 ON)
    set(VELMORA_LV2_BUNDLE_DIR "${PROJECT_BINARY_DIR}/lv2/bundles/velmora4.lv2")
  else()
    message(STATUS "LV2 plug-ins off: the LV2 headers not found (apt-get install lv2-dev pkg-config)")
  endif()
endif()
if(VELMORA_LV2 AND VELMORA_BUILD_TESTS)
  pkg_check_modules(VELMORA_LILV QUIET IMPORTED_TARGET lilv-0)
  if(NOT TARGET PkgConfig::VELMORA_LILV)
    message(STATUS "LV2 host tests off: lilv not found (apt-get install liblilv-dev)")
  endif()
  find_program(VELMORA_LV2APPLY lv2apply)
  if(NOT VELMORA_LV2APPLY)
    message(STATUS "LV2 file renders off: lv2apply not found (apt-get install lilv-utils)")
  endif()
  find_program(VELMORA_LV2_VALIDATE lv2_validate)
  find_program(VELMORA_SORD_VALIDATE sord_validate)
  if(NOT VELMORA_LV2_VALIDATE OR NOT VELMORA_SORD_VALIDATE)
    message(STATUS "LV2 description check off: lv2_validate or sord_validate not found (apt-get install lv2-dev sordi)")
  endif()
endif()
