# Runs lv2_validate on every description in the bundle and passes only on
# its "Found 0 errors" line: its exit code is 0 even for errors.
#   cmake -DVALIDATE=lv2_validate -DBUNDLE=dir -P validate_bundle.cmake
file(GLOB descriptions "${BUNDLE}/*.ttl")
list(LENGTH descriptions count)
if(count LESS 3)
  message(FATAL_ERROR "expected the manifest and two descriptions in ${BUNDLE}, found: ${descriptions}")
endif()
execute_process(COMMAND ${VALIDATE} ${descriptions} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(report "${out}${err}")
message("${report}")
if(NOT report MATCHES "Found ([0-9]+) errors")
  message(FATAL_ERROR "lv2_validate printed no error count (exit code ${rc})")
endif()
if(NOT CMAKE_MATCH_1 EQUAL 0)
  message(FATAL_ERROR "lv2_validate found ${CMAKE_MATCH_1} errors")
endif()
