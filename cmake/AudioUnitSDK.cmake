# Apple's AudioUnitSDK, taken with FetchContent at the pinned upstream tag.
# A shared copy of that tag beside the project is used where there is one
# (nothing is downloaded then; FETCHCONTENT_SOURCE_DIR_AUDIOUNITSDK names
# another). On macOS without a copy the tag is downloaded; elsewhere the
# Audio Units are left out when there is no copy (VELMORA_AU_FETCH=ON
# downloads there too). Sets VELMORA_AU_SDK_DIR, or leaves it empty.
include(FetchContent)

set(VELMORA_AU_SDK_TAG "AudioUnitSDK-1.4.0")
velmora_locate_sdk(AudioUnitSDK FOLDER AudioUnitSDK)

if(APPLE)
  set(velmora_au_fetch_default ON)
else()
  set(velmora_au_fetch_default OFF)
endif()
option(VELMORA_AU_FETCH "Download the AudioUnitSDK when no copy of it is at hand" ${velmora_au_fetch_default})

set(VELMORA_AU_SDK_DIR "")
if(FETCHCONTENT_SOURCE_DIR_AUDIOUNITSDK OR VELMORA_AU_FETCH)
  FetchContent_Declare(AudioUnitSDK
    GIT_REPOSITORY https://github.com/apple/AudioUnitSDK.git
    GIT_TAG ${VELMORA_AU_SDK_TAG}
    GIT_SHALLOW TRUE
    SOURCE_SUBDIR no-cmake-build)  # sources only: the SDK's own build is an Xcode project
  FetchContent_MakeAvailable(AudioUnitSDK)
  set(VELMORA_AU_SDK_DIR "${audiounitsdk_SOURCE_DIR}")
endif()
# Seen by every folder that builds units over the SDK.
set(VELMORA_AU_SDK_DIR "${VELMORA_AU_SDK_DIR}" CACHE INTERNAL "Sources of the AudioUnitSDK")

# velmora_au_sdk_library(<name> <platform target or ""> [flags...]): the SDK's
# unit classes, dispatch and factory as a static library (its MIDI and music
# device parts are not needed by an effect), compiled with the flags given.
function(velmora_au_sdk_library name platform)
  set(sdk ${VELMORA_AU_SDK_DIR}/src/AudioUnitSDK)
  add_library(${name} STATIC
    ${sdk}/AUBase.cpp ${sdk}/AUBuffer.cpp ${sdk}/AUBufferAllocator.cpp ${sdk}/AUEffectBase.cpp
    ${sdk}/AUInputElement.cpp ${sdk}/AUOutputElement.cpp ${sdk}/AUPlugInDispatch.cpp ${sdk}/AUScopeElement.cpp
    ${sdk}/ComponentBase.cpp)
  target_include_directories(${name} SYSTEM PUBLIC ${VELMORA_AU_SDK_DIR}/include)
  target_compile_features(${name} PUBLIC cxx_std_23)
  target_compile_options(${name} PRIVATE ${VELMORA_NUMERIC_FLAGS} ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The SDK's clang attributes and pragmas, and its fence, which
    # ThreadSanitizer builds cannot see.
    target_compile_options(${name} PRIVATE -Wno-attributes -Wno-unknown-pragmas -Wno-tsan)
  endif()
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(APPLE)
    target_link_libraries(${name} PUBLIC
      "-framework AudioToolbox" "-framework CoreFoundation" "-framework CoreServices")
  else()
    target_link_libraries(${name} PUBLIC ${platform})
  endif()
endfunction()

if(VELMORA_AU_SDK_DIR)
  velmora_au_sdk_library(velmora_au_sdk velmora_au_platform)
endif()
