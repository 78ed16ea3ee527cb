# The third-party SDKs, taken as an ordinary project takes them: FetchContent
# pinned to the upstream tag, with FETCHCONTENT_SOURCE_DIR_<NAME> pointed at
# the shared copy (VELMORA_VENDOR_DIR/<folder>) when it exists, so nothing is
# downloaded. Only the sources are fetched; each user adds its own targets.
include(FetchContent)

# velmora_locate_sdk(<name> FOLDER <folder>)
# Points FETCHCONTENT_SOURCE_DIR_<NAME> at VELMORA_VENDOR_DIR/<folder> when
# that copy exists and no other folder was given, so FetchContent takes it.
function(velmora_locate_sdk name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "")
  string(TOUPPER "${name}" upper)
  if(NOT FETCHCONTENT_SOURCE_DIR_${upper} AND VELMORA_VENDOR_DIR AND EXISTS "${VELMORA_VENDOR_DIR}/${arg_FOLDER}")
    # FORCE: an empty entry (as a sub-build may be handed) means unset.
    set(FETCHCONTENT_SOURCE_DIR_${upper} "${VELMORA_VENDOR_DIR}/${arg_FOLDER}" CACHE PATH
      "Local sources of ${name}" FORCE)
  endif()
endfunction()

# velmora_sdk(<name> FOLDER <folder> GIT_REPOSITORY <url> GIT_TAG <tag>)
# For SDKs used as sources only: sets <name>_SOURCE_DIR to the SDK's
# sources, or to "" when no local copy is there (the caller then switches
# its part off with a message).
function(velmora_sdk name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;GIT_REPOSITORY;GIT_TAG" "")
  string(TOUPPER "${name}" upper)
  velmora_locate_sdk(${name} FOLDER ${arg_FOLDER})
  if(NOT FETCHCONTENT_SOURCE_DIR_${upper} OR NOT EXISTS "${FETCHCONTENT_SOURCE_DIR_${upper}}")
    set(${name}_SOURCE_DIR "" PARENT_SCOPE)
    return()
  endif()
  FetchContent_Declare(${name} GIT_REPOSITORY "${arg_GIT_REPOSITORY}" GIT_TAG "${arg_GIT_TAG}")
  FetchContent_GetProperties(${name})
  if(NOT ${name}_POPULATED)
    FetchContent_Populate(${name})
  endif()
  set(${name}_SOURCE_DIR "${${name}_SOURCE_DIR}" PARENT_SCOPE)
endfunction()
