# The page scripts of the suites share their checks (tests/scripts/checks.vbs, checks.js).
# A script host runs one file, so each script is written out with its checks in front.
#   vantry_page_script(OUT_VAR SCRIPT): OUT_VAR is the path of the runnable page script.
function(vantry_page_script out_var script)
  get_filename_component(name ${script} NAME)
  get_filename_component(ext ${script} LAST_EXT)
  set(checks ${PROJECT_SOURCE_DIR}/tests/scripts/checks${ext})
  set(runnable ${PROJECT_BINARY_DIR}/page-scripts/${name})
  file(READ ${checks} prelude)
  file(READ ${script} body)
  file(WRITE ${runnable} "${prelude}\n${body}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${checks} ${script})
  set(${out_var} ${runnable} PARENT_SCOPE)
endfunction()
