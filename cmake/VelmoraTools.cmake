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

# The vendored SDK sources: the shared folder beside the project (or beside
# the folder of its work trees), read-only; builds go out of tree.
if(NOT VELMORA_VENDOR_DIR)
  foreach(candidate "${PROJECT_SOURCE_DIR}/../shared/vendor" "${PROJECT_SOURCE_DIR}/../../shared/vendor")
    get_filename_component(candidate "${candidate}" ABSOLUTE)
    if(IS_DIRECTORY "${candidate}")
      set(VELMORA_VENDOR_DIR "${candidate}" CACHE PATH "Folder of the vendored SDK sources")
      break()
    endif()
  endforeach()
endif()

# The VST 3 SDK, taken with FetchContent at its pinned tag: from the vendored
# copy when it exists (nothing is downloaded then), or from a folder given
# as FETCHCONTENT_SOURCE_DIR_VST3SDK, else downloaded with git.
set(VELMORA_VST3 OFF)
if(VELMORA_BUILD_VST3)
  if(NOT FETCHCONTENT_SOURCE_DIR_VST3SDK AND EXISTS "${VELMORA_VENDOR_DIR}/vst3sdk/CMakeLists.txt")
    set(FETCHCONTENT_SOURCE_DIR_VST3SDK "${VELMORA_VENDOR_DIR}/vst3sdk" CACHE PATH "Source folder of the VST 3 SDK")
  endif()
  find_package(Git QUIET)
  if(FETCHCONTENT_SOURCE_DIR_VST3SDK OR GIT_FOUND)
    set(VELMORA_VST3 ON)
  else()
    message(STATUS "VST 3 plug-in off: no VST 3 SDK in ${VELMORA_VENDOR_DIR} and no git to fetch it "
      "(apt-get install git, or set FETCHCONTENT_SOURCE_DIR_VST3SDK)")
  endif()
endif()
