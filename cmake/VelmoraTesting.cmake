# Helpers for the test suites.

# velmora_windows_program(<target>): in a Windows sub-build, makes <target>
# a self-contained Windows program named <target><bits>.exe in the folder
# the native build's tests run it from.
function(velmora_windows_program target)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(bits 64)
  else()
    set(bits 32)
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${target}${bits}
    RUNTIME_OUTPUT_DIRECTORY "${VELMORA_WINDOWS_BIN_DIR}")
  target_compile_definitions(${target} PRIVATE __USE_MINGW_ANSI_STDIO=1)
  target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++ -static)
endfunction()

# velmora_cross_program(<target>): in a cross sub-build, puts <target> where
# the native build's tests run it from: a Windows program as above, or an
# arm64 program of the same name in the arm64 bin folder.
function(velmora_cross_program target)
  if(WIN32)
    velmora_windows_program(${target})
  else()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${VELMORA_ARM64_BIN_DIR}")
  endif()
endfunction()

# velmora_add_emulated_test(NAME <test> RUNNER <command ...> COMMAND <program> [<arg> ...]
#                           [PROGRAM_DIR <dir>] [TIMEOUT <s>] [FIXTURES_SETUP <f>]
#                           [ENVIRONMENT <var=value> ...] [PROPERTIES <property> <value> ...]):
# runs a program of another platform (in PROGRAM_DIR, if given) through the
# command that runs it here (Wine, qemu-aarch64); ten minutes at most unless
# told otherwise.
function(velmora_add_emulated_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;PROGRAM_DIR;TIMEOUT;FIXTURES_SETUP"
    "RUNNER;COMMAND;ENVIRONMENT;PROPERTIES")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 600)
  endif()
  if(arg_PROGRAM_DIR)
    list(POP_FRONT arg_COMMAND program)
    list(PREPEND arg_COMMAND "${arg_PROGRAM_DIR}/${program}")
  endif()
  add_test(NAME ${arg_NAME} COMMAND ${arg_RUNNER} ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT} ${arg_PROPERTIES})
  if(arg_ENVIRONMENT)
    set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
  if(arg_FIXTURES_SETUP)
    set_tests_properties(${arg_NAME} PROPERTIES FIXTURES_SETUP ${arg_FIXTURES_SETUP})
  endif()
endfunction()

# velmora_add_arm64_test(NAME <test> COMMAND <program> [<arg> ...] [TIMEOUT <s>]
#                        [FIXTURES_SETUP <f>] [ENVIRONMENT <var=value> ...]):
# runs a program of the arm64 bin folder under qemu-aarch64, with the cross
# toolchain's C and C++ libraries; label arm64.
function(velmora_add_arm64_test)
  velmora_add_emulated_test(${ARGN} RUNNER ${VELMORA_ARM64_RUN} PROGRAM_DIR ${VELMORA_ARM64_BIN_DIR}
    PROPERTIES LABELS arm64)
endfunction()

# velmora_add_wine_test(NAME <test> COMMAND <program.exe> [<arg> ...]
#                       [TIMEOUT <s>] [FIXTURES_SETUP <f>]): runs a Windows
# program under Wine in the build's own prefix, once the prefix exists.
function(velmora_add_wine_test)
  velmora_add_emulated_test(${ARGN} RUNNER ${VELMORA_WINE} ENVIRONMENT ${VELMORA_WINE_ENVIRONMENT}
    PROPERTIES FIXTURES_REQUIRED wine_prefix)
endfunction()

if(VELMORA_ARM64)
  # The cross toolchain's C and C++ libraries come first: where Debian's
  # arm64 multiarch libraries are installed too (/lib/aarch64-linux-gnu, in
  # the host's ld.so.cache), the sysroot's loader would otherwise load that
  # other build of the C library, and programs with threads hang.
  set(VELMORA_ARM64_RUN ${VELMORA_QEMU_AARCH64} -L ${VELMORA_AARCH64_SYSROOT}
    -E LD_LIBRARY_PATH=${VELMORA_AARCH64_SYSROOT}/lib)
endif()
if(VELMORA_WINE)
  set(VELMORA_WINE_ENVIRONMENT "WINEDEBUG=-all;WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix")
endif()

# velmora_add_gtest(<target> [ARM64_SHARDS <n>]): a GoogleTest program's
# tests, natively discovered by ctest; in the arm64 sub-build the program is
# built for qemu-aarch64, and the native build runs that build too (in n
# shards side by side, where emulation makes it slow).
function(velmora_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ARM64_SHARDS" "")
  if(CMAKE_CROSSCOMPILING)
    velmora_cross_program(${target})
    return()
  endif()
  gtest_discover_tests(${target})
  if(NOT VELMORA_ARM64)
    return()
  endif()
  if(NOT arg_ARM64_SHARDS OR arg_ARM64_SHARDS LESS 2)
    velmora_add_arm64_test(NAME ${target}_arm64 COMMAND ${target})
    return()
  endif()
  math(EXPR last "${arg_ARM64_SHARDS} - 1")
  foreach(shard RANGE ${last})
    velmora_add_arm64_test(NAME ${target}_arm64_${shard} COMMAND ${target}
      ENVIRONMENT GTEST_TOTAL_SHARDS=${arg_ARM64_SHARDS} GTEST_SHARD_INDEX=${shard})
  endforeach()
endfunction()

# velmora_count_swaps(<target>): a Linux test host that counts the frames
# its editors show (tests/support/swap_count.h): its own glXSwapBuffers,
# exported so the loaded plug-in binds to it.
function(velmora_count_swaps target)
  if(WIN32)
    return()
  endif()
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/swap_count.cpp)
  target_compile_definitions(${target} PRIVATE VELMORA_COUNT_SWAPS)
  target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=glXSwapBuffers)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
