# Binaries that do not depend on where the tree, the build or the SDK copies
# lie: their paths are mapped out of debug information and __FILE__ (the
# build's own mapping last, so GCC tries it first for a build folder inside
# the tree). The sub-builds and cross compilers include this too.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(VELMORA_VENDOR_DIR)
  add_compile_options(-ffile-prefix-map=${VELMORA_VENDOR_DIR}/=vendor/)
endif()
add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/)
