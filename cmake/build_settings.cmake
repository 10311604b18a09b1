# Build settings: the outside links and switches the game is built with. Each is a cache
# variable (set with -D, in a preset or in ccmake); the neutral defaults open nothing real.
# They are compiled into one generated header, game/build_settings.h; the game reads no
# configuration file.

set(GLIMMERFEN_APP_LISTING_URL "https://example.invalid/app"
    CACHE STRING "The app's page in the marketplace, through a link-redirect service")
set(GLIMMERFEN_PRIVACY_POLICY_URL "https://example.invalid/privacy"
    CACHE STRING "The privacy policy page")
set(GLIMMERFEN_USER_AGREEMENT_URL "https://example.invalid/terms"
    CACHE STRING "The user agreement page")
set(GLIMMERFEN_SOCIAL_PAGE_URL "https://example.invalid/social"
    CACHE STRING "The game's page on a social-media service")
set(GLIMMERFEN_SELF_PROMOTION_URLS
    "https://example.invalid/promo/1;https://example.invalid/promo/2;https://example.invalid/promo/3"
    CACHE STRING "The links of the self-promotion popup, one per link button (a ;-list)")
option(GLIMMERFEN_SHOULD_SEND_EVENTS "Send the level-opened analytics events" ON)

# A link goes into a C++ string literal: only http(s) links without spaces, quotes,
# backslashes or control characters are accepted, so a setting cannot break the header.
function(glimmerfen_check_link name value)
  if(NOT value MATCHES "^https?://[^ \"\\\\\t\r\n]+$")
    message(FATAL_ERROR "${name}: expected an http(s) link without spaces, quotes or "
                        "backslashes, saw '${value}'")
  endif()
endfunction()

foreach(setting GLIMMERFEN_APP_LISTING_URL GLIMMERFEN_PRIVACY_POLICY_URL
                GLIMMERFEN_USER_AGREEMENT_URL GLIMMERFEN_SOCIAL_PAGE_URL)
  glimmerfen_check_link(${setting} "${${setting}}")
endforeach()
if(NOT GLIMMERFEN_SELF_PROMOTION_URLS)
  message(FATAL_ERROR "GLIMMERFEN_SELF_PROMOTION_URLS: expected at least one link")
endif()
set(GLIMMERFEN_SELF_PROMOTION_URL_LIST "")
foreach(link IN LISTS GLIMMERFEN_SELF_PROMOTION_URLS)
  glimmerfen_check_link(GLIMMERFEN_SELF_PROMOTION_URLS "${link}")
  string(APPEND GLIMMERFEN_SELF_PROMOTION_URL_LIST "\n    \"${link}\",")
endforeach()
if(GLIMMERFEN_SHOULD_SEND_EVENTS)
  set(GLIMMERFEN_SHOULD_SEND_EVENTS_VALUE true)
else()
  set(GLIMMERFEN_SHOULD_SEND_EVENTS_VALUE false)
endif()

set(GLIMMERFEN_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${GLIMMERFEN_GENERATED_DIR}/game/build_settings.h @ONLY)

# The largest clip picture or picture card the window build takes (WIDTHxHEIGHT, and MB of
# one picture as RGBA): a larger one is refused with a line that says its size and the
# limit (backends/desktop/media_limits.h).
set(GLIMMERFEN_MAX_PICTURE_SIZE "4096x4096" CACHE STRING
    "The largest clip or picture the window build plays (WIDTHxHEIGHT)")
set(GLIMMERFEN_MAX_PICTURE_MB 64 CACHE STRING "The most memory one picture may take, in MB")
if(NOT GLIMMERFEN_MAX_PICTURE_SIZE MATCHES "^([1-9][0-9]*)x([1-9][0-9]*)$")
  message(FATAL_ERROR "GLIMMERFEN_MAX_PICTURE_SIZE: expected WIDTHxHEIGHT, saw "
                      "'${GLIMMERFEN_MAX_PICTURE_SIZE}'")
endif()
set(GLIMMERFEN_MAX_PICTURE_WIDTH ${CMAKE_MATCH_1})
set(GLIMMERFEN_MAX_PICTURE_HEIGHT ${CMAKE_MATCH_2})
if(NOT GLIMMERFEN_MAX_PICTURE_MB MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "GLIMMERFEN_MAX_PICTURE_MB: expected a number, saw "
                      "'${GLIMMERFEN_MAX_PICTURE_MB}'")
endif()
# The largest header (an MP4's moov: the index of every picture and sound packet) a media
# file may have, in MB: the demuxer reads it whole before the first picture.
set(GLIMMERFEN_MAX_HEADER_MB 16 CACHE STRING "The largest header a clip or sound may have, in MB")
if(NOT GLIMMERFEN_MAX_HEADER_MB MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "GLIMMERFEN_MAX_HEADER_MB: expected a number, saw "
                      "'${GLIMMERFEN_MAX_HEADER_MB}'")
endif()
if(TARGET glimmerfen_desktop)  # not in the web build
  target_compile_definitions(glimmerfen_desktop PUBLIC
                             GLIMMERFEN_MAX_PICTURE_WIDTH=${GLIMMERFEN_MAX_PICTURE_WIDTH}
                             GLIMMERFEN_MAX_PICTURE_HEIGHT=${GLIMMERFEN_MAX_PICTURE_HEIGHT}
                             GLIMMERFEN_MAX_PICTURE_MB=${GLIMMERFEN_MAX_PICTURE_MB}
                             GLIMMERFEN_MAX_HEADER_MB=${GLIMMERFEN_MAX_HEADER_MB})
endif()
