# The 64-bit DLL's host library, as its host bridge finds it: installations laid out as the
# package lays them out (the 32-bit Vantry.dll, and x64\ with the 64-bit one and the bridge),
# with the simulator in one place and a host library that refuses every page (the script
# suite's broken one) where the bridge is to look only later. The 32-bit pieces come from the
# win32 tree.
include(${PROJECT_SOURCE_DIR}/cmake/X64Layout.cmake)
set(simulator ${VANTRY_WIN32_HOSTLINK})
set(broken ${VANTRY_WIN32_BUILD}/tests/scripts/broken_host/hostlink.dll)
set(bridge ${VANTRY_X64_SHIPPED})
# A folder named outside the system code page: the bridge loads the library by a wide path.
set(first "${layout}/first-Ωμέγα")
set(copies
  "${first}/x64/Vantry.dll" $<TARGET_FILE:Vantry>
  "${first}/x64/VantryBridge.exe" ${bridge}
  "${first}/x64/hostlink.dll" ${simulator}
  "${first}/Vantry.dll" ${VANTRY_WIN32_DLL}
  "${first}/hostlink.dll" ${broken}
  shared/x64/Vantry.dll $<TARGET_FILE:Vantry>
  shared/x64/VantryBridge.exe ${bridge}
  shared/Vantry.dll ${VANTRY_WIN32_DLL}
  shared/hostlink.dll ${simulator}
  unused/x64/Vantry.dll $<TARGET_FILE:Vantry>
  unused/x64/VantryBridge.exe ${bridge}
  unused/Vantry.dll ${VANTRY_WIN32_DLL}
  alone/x64/Vantry.dll $<TARGET_FILE:Vantry>
  alone/x64/VantryBridge.exe ${bridge}
  current/hostlink.dll ${simulator}
  broken/hostlink.dll ${broken})
set(outputs)
set(commands)
while(copies)
  list(POP_FRONT copies file source)
  if(NOT IS_ABSOLUTE "${file}")
    set(file ${layout}/${file})
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND outputs "${file}")
  list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} "${file}")
endwhile()
add_custom_command(OUTPUT ${outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${layout}/empty
  ${commands}
  DEPENDS Vantry $<TARGET_FILE:Vantry> ${simulator} ${broken} ${bridge} ${VANTRY_WIN32_DLL}
  COMMENT "Laying out the host bridge's library search folders"
  VERBATIM)
add_custom_target(host_search_layout ALL DEPENDS ${outputs})

add_executable(vantry_host_search_tests ${VANTRY_WIN32_COMMON}/ApartmentMain.cpp
               ${VANTRY_WIN32_COMMON}/ComClientKit.cpp ${VANTRY_WIN32_COMMON}/LoadedModules.cpp
               bridge_host_search_test.cpp)
target_include_directories(vantry_host_search_tests PRIVATE ${VANTRY_WIN32_COMMON})
target_link_libraries(vantry_host_search_tests PRIVATE vantry vantry_com_ids GTest::gtest)
target_compile_definitions(vantry_host_search_tests PRIVATE HOST_SEARCH_LAYOUT="${layout}")
add_dependencies(vantry_host_search_tests host_search_layout)

foreach(case BesideTheBridgeComesFirst ThenBesideThe32BitDll ThenTheStandardSearchOrder NowhereIsFileNotFoundEachTime)
  add_test(NAME host_search64_${case} COMMAND vantry_host_search_tests --gtest_filter=BridgeHostSearch.${case})
  # Unix file names in UTF-8, whatever the machine's locale.
  set_tests_properties(host_search64_${case} PROPERTIES ENVIRONMENT LC_ALL=C.UTF-8)
endforeach()
