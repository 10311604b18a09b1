# The layer rule, checked on the sources: the engine includes neither the game nor a
# backend, the game includes no backend (app -> game -> engine; backends -> engine), and
# no backend includes another: what two backends share lives in src/backends/common, which
# includes no backend itself.
#
#   cmake -DROOT=<source tree> -P check_layers.cmake
#
# Fails with one line per offending include. Include paths are read as written, so a
# relative climb ("../game/...", "../headless/...") counts as well.

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT (the source tree to check) is not set")
endif()

# The backends: every folder of src/backends but common, and those still to come.
set(backends desktop headless web)
file(GLOB backend_dirs LIST_DIRECTORIES true "${ROOT}/src/backends/*")
foreach(dir ${backend_dirs})
  if(IS_DIRECTORY "${dir}")
    get_filename_component(name "${dir}" NAME)
    if(NOT name STREQUAL "common")
      list(APPEND backends ${name})
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES backends)

# Each rule: a folder, then the include prefixes forbidden there.
set(rules
    "src/engine|game|backends"
    "src/game|backends")
set(all_backends "")
foreach(backend ${backends})
  list(APPEND all_backends "backends/${backend}")
endforeach()
list(JOIN all_backends "|" all_backends)
list(APPEND rules "src/backends/common|game|${all_backends}")
foreach(backend ${backends})
  set(others "")
  foreach(other ${backends})
    if(NOT other STREQUAL backend)
      list(APPEND others "backends/${other}")
    endif()
  endforeach()
  list(JOIN others "|" others)
  list(APPEND rules "src/backends/${backend}|game|${others}")
endforeach()

set(offences "")
set(checked 0)
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts layer)
  list(JOIN parts "|" forbidden)
  # Within src/backends a sibling folder is also reached by climbing ("../headless/").
  set(sibling "")
  if(layer MATCHES "^src/backends/")
    string(REPLACE "backends/" "" sibling "${forbidden}")
    string(REPLACE "game|" "" sibling "${sibling}")
  endif()
  file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp"
       "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.inl")
  foreach(source ${sources})
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      set(hit "")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]((\\.\\./|\\./)*)(${forbidden})/")
        set(hit "${CMAKE_MATCH_3}")
      elseif(sibling AND line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)+(${sibling})/")
        set(hit "backends/${CMAKE_MATCH_2}")
      endif()
      if(hit)
        file(RELATIVE_PATH where "${ROOT}" "${source}")
        string(STRIP "${line}" line)
        list(APPEND offences "${where}: ${line} (${layer} may not include ${hit}/)")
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
