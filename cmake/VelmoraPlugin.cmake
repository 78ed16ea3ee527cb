# velmora_add_plugin(<target>
#     OUTPUT_NAME <file name without suffix>
#     [SUFFIX <suffix>]                 default: .so, .dll on Windows
#     [OUTPUT_DIRECTORY <dir>]
#     EXPORTS <symbol> ...              the only symbols the binary exports;
#                                       "alias=symbol" exports symbol a second
#                                       time as alias (Windows .def syntax; on
#                                       Linux the alias is defined in the code)
#     SOURCES <file> ...
#     [LINK <target> ...])
#
# Adds a plug-in binary as hosts load it: a module without the "lib" prefix,
# every symbol hidden but the listed entries (a version script on Linux, a
# module-definition file on Windows), no undefined symbols, the numeric
# flags, and on Windows the compiler's runtime linked in so a user's machine
# needs no MinGW DLL.
function(velmora_add_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME;SUFFIX;OUTPUT_DIRECTORY" "EXPORTS;SOURCES;LINK")
  if(NOT arg_OUTPUT_NAME OR NOT arg_EXPORTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "velmora_add_plugin(${target}) needs OUTPUT_NAME, EXPORTS and SOURCES")
  endif()
  add_library(${target} MODULE ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LINK})
  target_compile_options(${target} PRIVATE ${VELMORA_NUMERIC_FLAGS})
  if(NOT arg_SUFFIX)
    if(WIN32)
      set(arg_SUFFIX ".dll")
    else()
      set(arg_SUFFIX ".so")
    endif()
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${arg_OUTPUT_NAME}"
    SUFFIX "${arg_SUFFIX}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(arg_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY "${arg_OUTPUT_DIRECTORY}"
      RUNTIME_OUTPUT_DIRECTORY "${arg_OUTPUT_DIRECTORY}")
  endif()

  if(WIN32)
    set(def "${CMAKE_CURRENT_BINARY_DIR}/${target}.def")
    string(REPLACE ";" "\n    " lines "${arg_EXPORTS}")
    file(CONFIGURE OUTPUT "${def}" CONTENT "EXPORTS\n    ${lines}\n")
    target_sources(${target} PRIVATE "${def}")
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++ -static)
  else()
    set(names)
    foreach(entry ${arg_EXPORTS})
      string(REGEX REPLACE "=.*$" "" name "${entry}")
      list(APPEND names "${name}")
    endforeach()
    list(JOIN names "; " joined)
    set(map "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
    file(CONFIGURE OUTPUT "${map}" CONTENT "{\n    global: ${joined};\n    local: *;\n};\n")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map}" "LINKER:--no-undefined")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
  endif()
endfunction()
