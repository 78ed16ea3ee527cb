# Cross build for Windows i686 with Debian's mingw-w64 (win32 thread model,
# so no winpthread DLL is needed).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VELMORA_MINGW_TRIPLE i686-w64-mingw32)
set(VELMORA_MINGW_PACKAGE g++-mingw-w64-i686-win32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
