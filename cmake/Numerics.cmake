# Every build must compute the same IEEE doubles: no contraction of a
# multiply and an add, no fast-math, and SSE2 (not x87) arithmetic on x86.
set(VELMORA_NUMERIC_FLAGS -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  list(APPEND VELMORA_NUMERIC_FLAGS -msse2 -mfpmath=sse)
endif()
foreach(flags_var CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_RELEASE CMAKE_CXX_FLAGS_RELWITHDEBINFO)
  if(${flags_var} MATCHES "fast-math|-Ofast")
    message(FATAL_ERROR "${flags_var} asks for fast-math; the engine must stay bit-exact")
  endif()
endforeach()
# Windows builds: GCC cannot align the stack beyond what the caller gives
# (16 bytes on x64, only 4 on x86, where hosts may call with that), so x86
# realigns where SSE spills need it, and aligned vector moves are assembled
# as unaligned ones; the engine then also uses its AVX2/AVX-512 lanes there.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  list(APPEND VELMORA_NUMERIC_FLAGS -Wa,-muse-unaligned-vector-move -DVELMORA_UNALIGNED_VECTOR_MOVES=1)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
    list(APPEND VELMORA_NUMERIC_FLAGS -mincoming-stack-boundary=2)
  endif()
endif()
