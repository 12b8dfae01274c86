# The 64-bit tree's programs reach the host library through the 32-bit tree's host bridge
# (VANTRY_WIN32_BUILD): these put the bridge and the 32-bit simulated host beside them, as an
# installation puts them beside the 64-bit Vantry.dll.
set(VANTRY_WIN32_BUILD "" CACHE PATH "The 32-bit tree whose host bridge the 64-bit programs use")

# Copies the bridge and the 32-bit simulator into the folder of `target` (DIR, or the current
# binary folder), again whenever the 32-bit tree rebuilds them. NO_HOST: the bridge alone, for
# a program that is to find no host library.
function(vantry_copy_bridge target)
  cmake_parse_arguments(copy "NO_HOST" "DIR" "" ${ARGN})
  if(NOT copy_DIR)
    set(copy_DIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(sources ${VANTRY_WIN32_BUILD}/src/hostbridge/VantryBridge.exe)
  if(NOT copy_NO_HOST)
    list(APPEND sources ${VANTRY_WIN32_BUILD}/hostsim/hostlink.dll)
  endif()
  set(copies)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${copy_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${copy_DIR}/${name}
      DEPENDS ${source}
      VERBATIM)
    list(APPEND copies ${copy_DIR}/${name})
  endforeach()
  add_custom_target(${target}_bridge ALL DEPENDS ${copies})
  add_dependencies(${target} ${target}_bridge)
endfunction()
