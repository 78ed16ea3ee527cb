# The part both Windows cross toolchains share: Debian's mingw-w64 compiler
# for VELMORA_MINGW_TRIPLE (win32 thread model first, so no winpthread DLL is
# needed) and its sysroot. VELMORA_MINGW_PACKAGE names the package to install.
set(CMAKE_SYSTEM_NAME Windows)
find_program(VELMORA_MINGW_CXX NAMES ${VELMORA_MINGW_TRIPLE}-g++-win32 ${VELMORA_MINGW_TRIPLE}-g++)
find_program(VELMORA_MINGW_CC NAMES ${VELMORA_MINGW_TRIPLE}-gcc-win32 ${VELMORA_MINGW_TRIPLE}-gcc)
find_program(VELMORA_MINGW_RC NAMES ${VELMORA_MINGW_TRIPLE}-windres)
if(NOT VELMORA_MINGW_CXX)
  message(FATAL_ERROR "${VELMORA_MINGW_TRIPLE}-g++ not found: install ${VELMORA_MINGW_PACKAGE} (scripts/install-deps.sh)")
endif()
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_CXX})
# Third-party projects (the VST 3 SDK) enable C as well.
if(VELMORA_MINGW_CC)
  set(CMAKE_C_COMPILER ${VELMORA_MINGW_CC})
endif()
if(VELMORA_MINGW_RC)
  set(CMAKE_RC_COMPILER ${VELMORA_MINGW_RC})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No link time in the PE header and no image base derived from the output
# path, so the same sources give the same DLL wherever they are built.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp -Wl,--disable-auto-image-base")
endforeach()
