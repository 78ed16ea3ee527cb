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
