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

# The Audio Units' stand-in kit sets x86's denormal modes (MXCSR) around a
# render: the Audio Units, and the fuzz targets and sanitizer batteries that
# include them, are built on x86 machines only.
if((VELMORA_BUILD_AU OR VELMORA_BUILD_FUZZ) AND NOT CMAKE_CROSSCOMPILING
   AND NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86|x86)$")
  message(STATUS "Audio Units, fuzz targets and sanitizer batteries off: the Audio Units' stand-in kit "
    "needs an x86 processor (this one is ${CMAKE_SYSTEM_PROCESSOR})")
  set(VELMORA_BUILD_AU OFF)
  set(VELMORA_BUILD_FUZZ OFF)
endif()

# The arm64 build: Debian's aarch64 cross compiler, and qemu-aarch64 to run
# its test programs and count their instructions; its engine tests compile
# GoogleTest from the sources libgtest-dev ships.
# On an arm64 machine the native build is the arm64 build.
set(VELMORA_ARM64 OFF)
set(VELMORA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the arm64 build")
if(VELMORA_BUILD_ARM64 AND NOT CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  message(STATUS "arm64 cross build off: this build is arm64 itself")
elseif(VELMORA_BUILD_ARM64 AND NOT CMAKE_CROSSCOMPILING)
  find_program(VELMORA_AARCH64_GXX aarch64-linux-gnu-g++)
  find_program(VELMORA_QEMU_AARCH64 qemu-aarch64)
  set(VELMORA_AARCH64_SYSROOT /usr/aarch64-linux-gnu)
  set(arm64_missing)
  if(NOT VELMORA_AARCH64_GXX)
    list(APPEND arm64_missing "aarch64-linux-gnu-g++ (apt-get install g++-aarch64-linux-gnu)")
  endif()
  if(NOT VELMORA_QEMU_AARCH64)
    list(APPEND arm64_missing "qemu-aarch64 (apt-get install qemu-user)")
  endif()
  if(VELMORA_BUILD_TESTS AND NOT EXISTS "${VELMORA_GTEST_SOURCE_DIR}/CMakeLists.txt")
    list(APPEND arm64_missing "GoogleTest sources in ${VELMORA_GTEST_SOURCE_DIR} (apt-get install libgtest-dev)")
  endif()
  if(arm64_missing)
    list(JOIN arm64_missing ", " arm64_missing)
    message(STATUS "arm64 build off: ${arm64_missing} not found")
  else()
    set(VELMORA_ARM64 ON)
  endif()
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

# ThreadSanitizer runs without address-space randomisation (setarch -R):
# some kernels' layouts defeat its memory map.
find_program(VELMORA_SETARCH setarch)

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

# The VST 3 SDK, taken with FetchContent at its pinned tag: from the vendored
# copy when it exists (nothing is downloaded then), or from a folder given
# as FETCHCONTENT_SOURCE_DIR_VST3SDK, else downloaded with git.
set(VELMORA_VST3 OFF)
if(VELMORA_BUILD_VST3)
  velmora_locate_sdk(vst3sdk FOLDER vst3sdk)
  find_package(Git QUIET)
  if(FETCHCONTENT_SOURCE_DIR_VST3SDK OR GIT_FOUND)
    set(VELMORA_VST3 ON)
  else()
    message(STATUS "VST 3 plug-in off: no VST 3 SDK in ${VELMORA_VENDOR_DIR} and no git to fetch it "
      "(apt-get install git, or set FETCHCONTENT_SOURCE_DIR_VST3SDK)")
  endif()
endif()

# CLAP: headers only, from the shared copy.
set(VELMORA_CLAP OFF)
if(VELMORA_BUILD_CLAP)
  velmora_sdk(clap FOLDER clap GIT_REPOSITORY https://github.com/free-audio/clap.git GIT_TAG 1.2.10)
  if(clap_SOURCE_DIR)
    set(VELMORA_CLAP ON)
  elseif(NOT CMAKE_CROSSCOMPILING)
    message(STATUS "CLAP plug-ins off: no CLAP 1.2.10 headers (set FETCHCONTENT_SOURCE_DIR_CLAP to a copy, "
      "or VELMORA_VENDOR_DIR to the shared SDK folder)")
  endif()
endif()

# LV2 (Linux only): the headers build the plug-ins; in the tests lilv's
# library hosts them, lv2apply renders files through them and lv2_validate
# (a script around sord_validate) checks their descriptions.
set(VELMORA_LV2 OFF)
if(VELMORA_BUILD_LV2 AND NOT WIN32)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(VELMORA_LV2_HEADERS QUIET IMPORTED_TARGET lv2)
  endif()
  if(TARGET PkgConfig::VELMORA_LV2_HEADERS)
    set(VELMORA_LV2 ON)
    set(VELMORA_LV2_BUNDLE_DIR "${VELMORA_NATIVE_BINARY_DIR}/lv2/bundles/velmora4.lv2")
  else()
    message(STATUS "LV2 plug-ins off: the LV2 headers not found (apt-get install lv2-dev pkg-config)")
  endif()
endif()
if(VELMORA_LV2 AND VELMORA_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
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

# The editor of the VST 3, CLAP and LV2 plug-ins: pugl and Dear ImGui from
# the shared copies, over X11 and OpenGL on Linux (natively and arm64, whose
# multiarch libraries live outside the cross sysroot), Win32 and OpenGL on
# Windows x64. Without them the plug-ins build without an editor.
set(VELMORA_EDITOR OFF)
if(VELMORA_BUILD_EDITOR AND (NOT WIN32 OR CMAKE_SIZEOF_VOID_P EQUAL 8))
  velmora_sdk(pugl FOLDER pugl GIT_REPOSITORY https://gitlab.com/lv2/pugl.git
    GIT_TAG b7637149ebe53124e5be90559e02a0185bbcbd73)
  velmora_sdk(imgui FOLDER imgui GIT_REPOSITORY https://github.com/ocornut/imgui.git GIT_TAG v1.92.9b)
  set(editor_missing)
  if(NOT pugl_SOURCE_DIR OR NOT imgui_SOURCE_DIR)
    list(APPEND editor_missing "the pugl and Dear ImGui sources (set VELMORA_VENDOR_DIR to the shared SDK folder)")
  endif()
  set(VELMORA_EDITOR_SYSTEM_LIBRARIES)
  if(NOT WIN32)
    if(CMAKE_CROSSCOMPILING)
      set(editor_package_suffix ":${CMAKE_SYSTEM_PROCESSOR}")
      string(REPLACE ":aarch64" ":arm64" editor_package_suffix "${editor_package_suffix}")
    else()
      set(editor_package_suffix "")
    endif()
    foreach(library X11 Xext Xrandr GL)
      find_library(VELMORA_EDITOR_${library}_LIBRARY NAMES ${library}
        PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
      if(VELMORA_EDITOR_${library}_LIBRARY)
        list(APPEND VELMORA_EDITOR_SYSTEM_LIBRARIES "${VELMORA_EDITOR_${library}_LIBRARY}")
      endif()
    endforeach()
    find_path(VELMORA_EDITOR_GL_INCLUDE GL/gl.h)
    find_path(VELMORA_EDITOR_XRANDR_INCLUDE X11/extensions/Xrandr.h)
    list(LENGTH VELMORA_EDITOR_SYSTEM_LIBRARIES found_libraries)
    if(NOT found_libraries EQUAL 4 OR NOT VELMORA_EDITOR_GL_INCLUDE OR NOT VELMORA_EDITOR_XRANDR_INCLUDE)
      list(APPEND editor_missing "the X11 and OpenGL development files (apt-get install libx11-dev${editor_package_suffix} "
        "libxext-dev${editor_package_suffix} libxrandr-dev${editor_package_suffix} libgl-dev${editor_package_suffix})")
    endif()
  else()
    set(VELMORA_EDITOR_SYSTEM_LIBRARIES opengl32 gdi32 dwmapi user32 shell32 shlwapi)
  endif()
  if(editor_missing)
    list(JOIN editor_missing ", " editor_missing)
    message(STATUS "Editor off: ${editor_missing} not found; the plug-ins build without an editor")
  else()
    set(VELMORA_EDITOR ON)
  endif()
endif()

# The editor's tests run real windows in a virtual X server with Mesa's
# software OpenGL, take screenshots and drive the mouse through XTest.
set(VELMORA_EDITOR_TESTS OFF)
if(VELMORA_EDITOR AND VELMORA_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  find_program(VELMORA_XVFB Xvfb)
  find_program(VELMORA_XDOTOOL xdotool)
  find_program(VELMORA_IMPORT import)
  find_program(VELMORA_CONVERT convert)
  find_file(VELMORA_MESA_SWRAST NAMES swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri NO_DEFAULT_PATH)
  if(VELMORA_XVFB AND VELMORA_XDOTOOL AND VELMORA_IMPORT AND VELMORA_CONVERT AND VELMORA_MESA_SWRAST)
    set(VELMORA_EDITOR_TESTS ON)
  else()
    message(STATUS "Editor window tests off: Xvfb, xdotool, ImageMagick or Mesa's software OpenGL not found "
      "(apt-get install xvfb xauth xdotool imagemagick libgl1-mesa-dri)")
  endif()
endif()
