# Checks that every include line under src/ keeps the layers one-way. Run as
#   cmake -DKV_SOURCE_DIR=<project folder> -P cmake/CheckLayers.cmake
# and registered as the test "layers" of every tree. Exits with an error naming each include that
# breaks a rule.
#
# The portable folders, lowest first. A folder includes only itself and the folders before it;
# folders of one entry (warn and trade) are side by side and never include each other.
set(KV_LAYERS "platform" "base" "storage" "market" "net" "analysis" "feed" "warn,trade" "display" "ui" "app")
#
# The Win32 views sit above every portable folder, in src/<folder>/win/:
#   - ui/win is the dialog framework: it includes portable folders only;
#   - the views of a subsystem (analysis/win, feed/win, warn/win, trade/win, display/win) include
#     portable folders below app and ui/win, never one another;
#   - app/win is the top of the program and may include every folder.
# Resource headers (res/: "resource.h", "dialogs/...") belong to the views. Portable code includes
# no operating-system header: outside platform/ and the views an include in angle brackets names
# a standard C++ header (no ".h").

if(NOT KV_SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: set KV_SOURCE_DIR")
endif()
set(src ${KV_SOURCE_DIR}/src)

# Rank of each portable folder.
set(rank 0)
set(KV_FOLDERS)
foreach(entry ${KV_LAYERS})
  string(REPLACE "," ";" names "${entry}")
  foreach(name ${names})
    set(rank_${name} ${rank})
    list(APPEND KV_FOLDERS ${name})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE files RELATIVE ${src} ${src}/*.h ${src}/*.cpp)
list(SORT files)
set(errors)
set(checked 0)

foreach(file ${files})
  # Which folder the file is in, and whether it is a view.
  string(REGEX MATCH "^[^/]+" folder "${file}")
  string(REGEX MATCH "^[^/]+/win/" view "${file}")
  if(NOT DEFINED rank_${folder})
    list(APPEND errors "${file}: the folder '${folder}' is not in the layer list")
    continue()
  endif()
  file(STRINGS ${src}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    math(EXPR checked "${checked} + 1")
    if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      if(NOT view AND NOT folder STREQUAL "platform" AND header MATCHES "\\.h$")
        list(APPEND errors "${file}: <${header}> is an operating-system header in portable code")
      endif()
      continue()
    endif()
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    string(REGEX MATCH "^[^/]+" target "${header}")
    if(NOT DEFINED rank_${target} OR NOT EXISTS ${src}/${header})
      # Not a source folder: a resource header of res/.
      if(NOT view)
        list(APPEND errors "${file}: \"${header}\" is a resource header in portable code")
      endif()
      continue()
    endif()
    string(REGEX MATCH "^[^/]+/win/" targetView "${header}")

    if(view)
      if(targetView)
        if(folder STREQUAL "app" OR targetView STREQUAL view OR targetView STREQUAL "ui/win/")
          continue()
        endif()
        list(APPEND errors "${file}: \"${header}\": a view includes only portable folders and ui/win")
      elseif(view STREQUAL "ui/win/" AND rank_${target} GREATER rank_ui)
        list(APPEND errors "${file}: \"${header}\": the dialog framework includes portable folders below app only")
      elseif(target STREQUAL "app" AND NOT folder STREQUAL "app")
        list(APPEND errors "${file}: \"${header}\": only app/win includes the program's own rules")
      endif()
      continue()
    endif()

    if(targetView)
      list(APPEND errors "${file}: \"${header}\": portable code includes no view")
    elseif(rank_${target} GREATER rank_${folder})
      list(APPEND errors "${file}: \"${header}\": ${folder} is below ${target}")
    elseif(rank_${target} EQUAL rank_${folder} AND NOT target STREQUAL folder)
      list(APPEND errors "${file}: \"${header}\": ${folder} and ${target} stand side by side")
    endif()
  endforeach()
endforeach()

if(errors)
  list(LENGTH errors count)
  string(REPLACE ";" "\n  " text "${errors}")
  message(FATAL_ERROR "${count} include(s) break the layers:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "layers: ${checked} includes of ${count} files keep the layers")
