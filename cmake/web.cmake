# The web build, configured with emcmake (scripts/web): the engine, the game, the headless
# backend (the simulator's processes and the linear tweener), the web backend and the
# page's program (app/web), linked into game.js and game.wasm. scripts/web puts them into
# build/web/ beside the page, the fonts and the media.
#
# The browser is the platform here: no SQLite, libcurl, libzip, OpenSSL, SDL2 or FFmpeg.
# Exceptions are WebAssembly's own (-fwasm-exceptions); no threads.

include(cmake/build_settings.cmake)

set(GLIMMERFEN_WEB_FLAGS -fwasm-exceptions)
add_compile_options(${GLIMMERFEN_WEB_FLAGS})
add_link_options(${GLIMMERFEN_WEB_FLAGS})

glimmerfen_layer(glimmerfen_engine src/engine)
glimmerfen_layer(glimmerfen_headless src/backends/headless)
target_link_libraries(glimmerfen_headless PUBLIC glimmerfen_engine)
glimmerfen_layer(glimmerfen_web_backend src/backends/web)
target_link_libraries(glimmerfen_web_backend PUBLIC glimmerfen_engine)
glimmerfen_layer(glimmerfen_game src/game)
target_link_libraries(glimmerfen_game PUBLIC glimmerfen_engine)
target_include_directories(glimmerfen_game PUBLIC ${GLIMMERFEN_GENERATED_DIR})

# The simulator's script runner, without its command line (CLI11) and the desktop's stores.
set(web_sim_sources "")
foreach(file simulator script trace content content_manifest forwarding_preferences
             process_platform)
  list(APPEND web_sim_sources ${CMAKE_SOURCE_DIR}/app/sim/${file}.cpp)
endforeach()
file(GLOB web_app_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/web/*.cpp)
add_executable(glimmerfen-web ${web_app_sources} ${web_sim_sources})
set_target_properties(glimmerfen-web PROPERTIES OUTPUT_NAME game)
target_include_directories(glimmerfen-web PRIVATE ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(glimmerfen-web PRIVATE glimmerfen_game glimmerfen_web_backend
                                             glimmerfen_headless glimmerfen_warnings)
set(web_library ${CMAKE_SOURCE_DIR}/src/backends/web/browser_library.js)
set_property(TARGET glimmerfen-web APPEND PROPERTY LINK_DEPENDS ${web_library})
# A module the page starts itself (web/page.js): no file system, growing memory, and the
# two entry points of app/web/web_main.cpp.
target_link_options(glimmerfen-web PRIVATE
  "--js-library=${web_library}"
  "-sMODULARIZE=1" "-sEXPORT_NAME=GlimmerfenGame" "-sENVIRONMENT=web"
  "-sALLOW_MEMORY_GROWTH=1" "-sINITIAL_MEMORY=33554432"
  "-sEXPORTED_RUNTIME_METHODS=['ccall']"
  "-sEXPORTED_FUNCTIONS=['_main','_glimmerfen_start','_glimmerfen_frame','_glimmerfen_frames_drawn','_glimmerfen_time']")
