# The Ed25519 public keys a catalog must be signed with (docs/packs.md, "Signed catalogs").
set(GLIMMERFEN_CATALOG_KEYS "" CACHE STRING
    "Ed25519 public keys (64 hex digits each, ;-separated) the game takes catalogs signed by; empty: catalogs are not checked")
foreach(key ${GLIMMERFEN_CATALOG_KEYS})
  string(LENGTH "${key}" key_length)
  if(NOT key MATCHES "^[0-9a-fA-F]+$" OR NOT key_length EQUAL 64)
    message(FATAL_ERROR "GLIMMERFEN_CATALOG_KEYS: '${key}' is not 64 hex digits")
  endif()
endforeach()
string(REPLACE ";" "," catalog_keys "${GLIMMERFEN_CATALOG_KEYS}")
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/backends/common/packs/catalog_keys.cpp
                            PROPERTIES COMPILE_DEFINITIONS "GLIMMERFEN_CATALOG_KEYS=\"${catalog_keys}\"")
