# velmora_audio_unit(<target> ENTRIES <symbol>... NAME <name> SUBTYPE <code>
#                    FACTORY <symbol> SOURCES <file>...
#                    [VARIANT <suffix> SDK <sdk target> FLAGS <flag>...])
#
# One Audio Unit: a module over the AudioUnitSDK that exports only ENTRIES,
# with its Info.plist written from the product description. On macOS it is a
# .component bundle (Contents/MacOS/<name>, Contents/Info.plist), universal
# by default (VELMORA_AU_OSX_ARCHITECTURES) and installed to
# VELMORA_AU_COMPONENTS_DIR, ~/Library/Audio/Plug-Ins/Components unless set.
# Elsewhere it is <target>.so in <build>/au with <name>.Info.plist beside it.
# A VARIANT (a sanitizer build, say) is a shared library <target><suffix>.so
# over the given SDK library, compiled and linked with FLAGS, without
# Info.plist or install rule; test programs may link it.

if(APPLE)
  set(VELMORA_AU_OSX_ARCHITECTURES "x86_64;arm64" CACHE STRING "Architectures of the Audio Unit bundles")
  set(VELMORA_AU_COMPONENTS_DIR "$ENV{HOME}/Library/Audio/Plug-Ins/Components" CACHE PATH
      "Where the Audio Unit bundles are installed")
  # The Component Manager entry packs requests as the stand-in host does,
  # which is not how the macOS Component Manager packs them; hosts there
  # find the units through the factory named in Info.plist.
  option(VELMORA_AU_COMPONENT_MANAGER_ENTRY "Also export the Component Manager entries" OFF)
endif()

# velmora_au_exports(<target> <symbol pattern>...): on ELF platforms, the
# target exports only these symbols.
function(velmora_au_exports target)
  set(map "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
  list(JOIN ARGN "; " globals)
  file(WRITE "${map}" "{\n  global: ${globals};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_target_properties(${target} PROPERTIES LINK_DEPENDS "${map}")
endfunction()

if(NOT TARGET velmora_au_info_plist)
  add_executable(velmora_au_info_plist ${PROJECT_SOURCE_DIR}/au/info_plist.cpp)
  target_link_libraries(velmora_au_info_plist PRIVATE velmora_product)
  target_compile_options(velmora_au_info_plist PRIVATE -Wall -Wextra)
  if(APPLE)
    set_target_properties(velmora_au_info_plist PROPERTIES OSX_ARCHITECTURES "${CMAKE_HOST_SYSTEM_PROCESSOR}")
  endif()
endif()

function(velmora_audio_unit target)
  cmake_parse_arguments(PARSE_ARGV 1 unit "" "NAME;SUBTYPE;FACTORY;VARIANT;SDK" "ENTRIES;SOURCES;FLAGS")
  if(unit_SUBTYPE STREQUAL "Vm4s")
    set(kind stereo)
  else()
    set(kind mono)
  endif()
  set(entries ${unit_ENTRIES})
  set(component_manager_entry 1)
  if(APPLE AND NOT VELMORA_AU_COMPONENT_MANAGER_ENTRY)
    set(entries ${unit_FACTORY})
    set(component_manager_entry 0)
  endif()

  if(unit_VARIANT)
    set(target ${target}${unit_VARIANT})
    add_library(${target} SHARED ${unit_SOURCES} ${PROJECT_SOURCE_DIR}/product/value_text.cpp)
    target_link_libraries(${target} PRIVATE ${unit_SDK} velmora_engine)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_options(${target} PRIVATE ${unit_FLAGS})
  else()
    add_library(${target} MODULE ${unit_SOURCES})
    target_link_libraries(${target} PRIVATE velmora_au_sdk velmora_engine velmora_product)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/au)
  target_compile_features(${target} PRIVATE cxx_std_23)
  target_compile_options(${target} PRIVATE ${VELMORA_NUMERIC_FLAGS} -Wall -Wextra ${unit_FLAGS})
  target_compile_definitions(${target} PRIVATE
    VELMORA_AU_COMPONENT_MANAGER_ENTRY=${component_manager_entry})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(unit_VARIANT)
    velmora_au_exports(${target} ${entries})
    set_target_properties(${target} PROPERTIES PREFIX "")
    return()
  endif()

  set(plist "${CMAKE_BINARY_DIR}/au/${unit_NAME}.Info.plist")
  if(APPLE)
    set(executable "${unit_NAME}")
  else()
    set(executable "${target}.so")
  endif()
  add_custom_command(OUTPUT "${plist}"
    COMMAND velmora_au_info_plist "${plist}" ${kind} "${executable}"
    DEPENDS velmora_au_info_plist
    COMMENT "Info.plist of ${unit_NAME}")
  add_custom_target(${target}_info_plist DEPENDS "${plist}")
  add_dependencies(${target} ${target}_info_plist)

  if(APPLE)
    set(exports "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports")
    list(TRANSFORM entries PREPEND "_" OUTPUT_VARIABLE symbols)
    list(JOIN symbols "\n" symbols)
    file(WRITE "${exports}" "${symbols}\n")
    set_target_properties(${target} PROPERTIES
      BUNDLE TRUE
      BUNDLE_EXTENSION component
      OUTPUT_NAME "${unit_NAME}"
      OSX_ARCHITECTURES "${VELMORA_AU_OSX_ARCHITECTURES}"
      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/au"
      LINK_DEPENDS "${exports}")
    target_link_options(${target} PRIVATE "LINKER:-exported_symbols_list,${exports}")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy "${plist}" "$<TARGET_BUNDLE_CONTENT_DIR:${target}>/Info.plist")
    install(TARGETS ${target} LIBRARY DESTINATION "${VELMORA_AU_COMPONENTS_DIR}")
  else()
    velmora_au_exports(${target} ${entries})
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    set_target_properties(${target} PROPERTIES
      PREFIX ""
      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/au"
      INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} LIBRARY DESTINATION "${VELMORA_AU_INSTALL_DIR}")
    install(FILES "${plist}" DESTINATION "${VELMORA_AU_INSTALL_DIR}")
  endif()
endfunction()
