# The web build (emscripten: the `web` preset). Only what runs in a browser or under node:
# the engine, the game, the headless platform and the simulator, from the same sources as
# the native build. The platform libraries of the desktop (SDL2, FFmpeg, SQLite, libcurl,
# libzip, OpenSSL) are not there: the web platform uses the browser's own facilities.
#
# No threads (they need a cross-origin-isolated page), exceptions as WebAssembly
# exceptions, and no tail calls (GLIMMERFEN_SYMMETRIC_TRANSFER=0: the task scheduler's
# trampoline), which older browsers lack.

set(GLIMMERFEN_WEB_FLAGS -fwasm-exceptions)
# Clang 14 with libc++ 13 knows the coroutine library only in std::experimental, and says
# at every coroutine that this will end with LLVM 15 (engine/portable/coroutine.h).
add_compile_options(${GLIMMERFEN_WEB_FLAGS} -Wno-deprecated-experimental-coroutine)
add_link_options(${GLIMMERFEN_WEB_FLAGS} -sALLOW_MEMORY_GROWTH=1)
add_compile_definitions(GLIMMERFEN_SYMMETRIC_TRANSFER=0)

# Header-only libraries from the system (CLI11 for the simulator's command line, {fmt} for
# numbers, nlohmann/json for the pack formats): the toolchain searches only its own
# sysroot, so their folders are linked into one of the build's own rather than adding
# /usr/include (the host's C library) to the path.
set(GLIMMERFEN_WEB_HEADERS ${CMAKE_BINARY_DIR}/system_headers)
foreach(library CLI fmt nlohmann)
  find_path(${library}_HEADER_ROOT NAMES ${library} PATHS /usr/include NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(MAKE_DIRECTORY ${GLIMMERFEN_WEB_HEADERS})
  file(CREATE_LINK ${${library}_HEADER_ROOT}/${library} ${GLIMMERFEN_WEB_HEADERS}/${library}
       SYMBOLIC)
endforeach()
include_directories(SYSTEM ${GLIMMERFEN_WEB_HEADERS})

glimmerfen_layer(glimmerfen_engine src/engine)
glimmerfen_layer(glimmerfen_backends_common src/backends/common)
include(cmake/catalog_keys.cmake)  # the page checks catalogs against the same keys
target_link_libraries(glimmerfen_backends_common PUBLIC glimmerfen_engine)
glimmerfen_layer(glimmerfen_headless src/backends/headless)
target_link_libraries(glimmerfen_headless PUBLIC glimmerfen_backends_common)

include(cmake/build_settings.cmake)
glimmerfen_layer(glimmerfen_game src/game)
target_link_libraries(glimmerfen_game PUBLIC glimmerfen_engine)
target_include_directories(glimmerfen_game PUBLIC ${GLIMMERFEN_GENERATED_DIR})

# The version and the places of the game's files (app/game_files.h). The web build is never
# installed as the desktop game is; its sample and fonts are the build tree's.
set(GLIMMERFEN_SAMPLE_DIR "${CMAKE_SOURCE_DIR}/build/sample" CACHE PATH
    "Folder of the sample content: packs/ (catalog.json, set2.zip ...) and packs/media/")
set(GLIMMERFEN_FONT_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH
    "Folder with DejaVuSans.ttf and DejaVuSans-Bold.ttf")
set(GLIMMERFEN_PACKS_SOURCE "" CACHE STRING
    "Where the level packs come from by default; empty: the sample's packs")
set(GLIMMERFEN_FILES_FROM_BIN "../share/glimmerfen")
set(GLIMMERFEN_FILES_FROM_LIBEXEC "../../share/glimmerfen")
set(GLIMMERFEN_LIBEXEC_FROM_FILES "../../libexec/glimmerfen")
configure_file(${CMAKE_SOURCE_DIR}/cmake/game_files.h.in
               ${CMAKE_BINARY_DIR}/generated/app/game_files.h @ONLY)

# The simulator, under node: its files are the machine's own (NODERAWFS), its exit status
# the process's.
set(app_sim_sources "")
foreach(part cli sim soak)
  file(GLOB_RECURSE part_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/${part}/*.cpp)
  list(APPEND app_sim_sources ${part_sources})
endforeach()
add_library(glimmerfen_app_sim STATIC ${app_sim_sources})
target_include_directories(glimmerfen_app_sim PUBLIC ${CMAKE_SOURCE_DIR}/app
                                                     ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(glimmerfen_app_sim PUBLIC glimmerfen_game glimmerfen_headless
                      PRIVATE glimmerfen_warnings)

add_executable(glimmerfen ${CMAKE_SOURCE_DIR}/app/main.cpp)
target_link_libraries(glimmerfen PRIVATE glimmerfen_app_sim glimmerfen_warnings)
set(node_sim_library ${CMAKE_SOURCE_DIR}/cmake/node_sim_library.js)
set(node_sim_pre ${CMAKE_SOURCE_DIR}/cmake/node_sim_pre.js)  # how node compiles the module
set_property(TARGET glimmerfen APPEND PROPERTY LINK_DEPENDS ${node_sim_library} ${node_sim_pre})
target_link_options(glimmerfen PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    "--js-library=${node_sim_library}" "SHELL:--pre-js ${node_sim_pre}")

# The page's program (app/web): the game, the simulator's script runner and the web
# platform (src/backends/web), linked into game.js and game.wasm for the page under web/;
# scripts/web puts them into build/web/ beside it, the fonts and the media.
glimmerfen_layer(glimmerfen_web_backend src/backends/web)
target_link_libraries(glimmerfen_web_backend PUBLIC glimmerfen_backends_common)
file(GLOB web_app_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/web/*.cpp)
add_executable(glimmerfen-web ${web_app_sources})
set_target_properties(glimmerfen-web PROPERTIES OUTPUT_NAME game)
target_link_libraries(glimmerfen-web PRIVATE glimmerfen_app_sim glimmerfen_web_backend
                                             glimmerfen_warnings)
set(web_library ${CMAKE_SOURCE_DIR}/src/backends/web/browser_library.js)
set_property(TARGET glimmerfen-web APPEND PROPERTY LINK_DEPENDS ${web_library})
# A module the page starts itself (web/page.js): no file system, and the entry points of
# app/web/web_main.cpp.
target_link_options(glimmerfen-web PRIVATE
  "--js-library=${web_library}"
  "-sMODULARIZE=1" "-sEXPORT_NAME=GlimmerfenGame" "-sENVIRONMENT=web" "-sFILESYSTEM=0"
  "-sINITIAL_MEMORY=33554432"
  "-sEXPORTED_RUNTIME_METHODS=['ccall']"
  "-sEXPORTED_FUNCTIONS=['_main','_glimmerfen_start','_glimmerfen_frame','_glimmerfen_frames_drawn','_glimmerfen_time']")

# The web preference store's side in the page (src/backends/web/page_storage.cpp, through
# storage_library.js, to web/storage.js).
set(storage_library ${CMAKE_SOURCE_DIR}/src/backends/web/storage_library.js)
set_property(TARGET glimmerfen-web APPEND PROPERTY LINK_DEPENDS ${storage_library})
target_link_options(glimmerfen-web PRIVATE "--js-library=${storage_library}")

# The pack delivery's side in the page (src/backends/web/packs/page_packs.cpp, through
# packs_library.js, to web/packs.js).
set(packs_library ${CMAKE_SOURCE_DIR}/src/backends/web/packs/packs_library.js)
set_property(TARGET glimmerfen-web APPEND PROPERTY LINK_DEPENDS ${packs_library})
target_link_options(glimmerfen-web PRIVATE "--js-library=${packs_library}")
