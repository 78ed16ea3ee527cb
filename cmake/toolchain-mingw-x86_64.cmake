# Cross build for Windows x86_64 with Debian's mingw-w64 (win32 thread model,
# so no winpthread DLL is needed).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELMORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(VELMORA_MINGW_PACKAGE g++-mingw-w64-x86-64-win32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
