# The layer rule, checked on the sources: the engine includes neither the game nor a
# backend, and the game includes no backend (app -> game -> engine; backends -> engine).
#
#   cmake -DROOT=<source tree> -P check_layers.cmake
#
# Fails with one line per offending include. Include paths are read as written, so a
# relative climb ("../game/...") counts as well.

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT (the source tree to check) is not set")
endif()

set(rules
    "src/engine|game|backends"
    "src/game|backends")
set(offences "")
set(checked 0)
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts layer)
  list(JOIN parts "|" forbidden)
  file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp"
       "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.inl")
  foreach(source ${sources})
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]((\\.\\./|\\./)*)(${forbidden})/")
        file(RELATIVE_PATH where "${ROOT}" "${source}")
        string(STRIP "${line}" line)
        list(APPEND offences "${where}: ${line} (${layer} may not include ${CMAKE_MATCH_3}/)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "check_layers: no sources under ${ROOT}/src")
endif()
if(offences)
  foreach(offence ${offences})
    message(NOTICE "${offence}")  # as it is: FATAL_ERROR would rewrap the lines
  endforeach()
  list(LENGTH offences count)
  message(FATAL_ERROR "layer rule broken by ${count} includes")
endif()
message(STATUS "layer rule kept in ${checked} files")
