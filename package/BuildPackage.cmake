# Builds one installer package from the staging folder (cmake -P, called by the build):
#   STAGE       the folder with Vantry.wxs, the row includes and the docs
#   BINARIES    the 32-bit Vantry.dll and simulated hostlink.dll (|-separated)
#   BINARIES64  the x64 package's: the 64-bit Vantry.dll, then what it ships beside it (x64\),
#               which x64-files.wxi lists
#   STRIP       the cross strip tool
#   WIXL MSIBUILD ARCH VERSION UPGRADE_CODE OUTPUT
# The binaries are shipped stripped: the build tree keeps the unstripped files, whose code
# sits at the same addresses, for reading a crash report.
foreach(var STAGE BINARIES STRIP WIXL MSIBUILD ARCH VERSION UPGRADE_CODE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "BuildPackage.cmake needs -D${var}=...")
  endif()
endforeach()

set(size 0)
function(stage_stripped list folder)
  string(REPLACE "|" ";" binaries "${list}")
  file(MAKE_DIRECTORY ${folder})
  foreach(binary ${binaries})
    get_filename_component(name ${binary} NAME)
    execute_process(COMMAND ${STRIP} --strip-debug -o ${folder}/${name} ${binary} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot strip ${binary}")
    endif()
  endforeach()
endfunction()
stage_stripped("${BINARIES}" ${STAGE})
if(ARCH STREQUAL x64)
  stage_stripped("${BINARIES64}" ${STAGE}/x64)
  # The files beside the 64-bit DLL, as File rows of its component.
  set(x64_files "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Include>\n")
  string(REPLACE "|" ";" beside64 "${BINARIES64}")
  list(REMOVE_AT beside64 0)  # the 64-bit Vantry.dll, the component's key file
  set(index 0)
  foreach(file ${beside64})
    get_filename_component(name ${file} NAME)
    math(EXPR index "${index} + 1")
    string(APPEND x64_files "  <File Id=\"X64File${index}\" Name=\"${name}\" Source=\"x64/${name}\" />\n")
  endforeach()
  string(APPEND x64_files "</Include>\n")
  file(WRITE ${STAGE}/x64-files.wxi "${x64_files}")
endif()
file(GLOB_RECURSE shipped ${STAGE}/*.dll ${STAGE}/*.exe ${STAGE}/docs/*)
foreach(file ${shipped})
  file(SIZE ${file} bytes)
  math(EXPR size "${size} + ${bytes}")
endforeach()
# Add/Remove Programs shows the size in kilobytes, rounded up.
math(EXPR kilobytes "(${size} + 1023) / 1024")

get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
execute_process(COMMAND ${WIXL} -a ${ARCH} -D Arch=${ARCH} -D Version=${VERSION} -D UpgradeCode=${UPGRADE_CODE} -D SizeKB=${kilobytes} -o ${OUTPUT} Vantry.wxs
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "wixl failed on ${STAGE}/Vantry.wxs")
endif()

# What wixl cannot say itself. The binaries' File rows carry their version, the one in their
# version resources, so a repair or an upgrade compares versions as Windows Installer does
# (the DLLs, the simulator and the files beside the 64-bit DLL, the host bridge). The upgrade
# row also takes the same version: a rebuilt package of the same version then replaces the
# installed one instead of adding a second product (Attributes 513: migrate the feature
# states, include the maximum). It is part of the row's key, so the row is written anew.
set(versioned "`File` = 'VantryDll' OR `File` = 'VantryDll64' OR `File` = 'HostlinkDll' OR `File` = 'VantryStat'")
if(ARCH STREQUAL x64 AND index GREATER 0)
  foreach(n RANGE 1 ${index})
    string(APPEND versioned " OR `File` = 'X64File${n}'")
  endforeach()
endif()
set(queries
  "UPDATE `File` SET `Version` = '${VERSION}.0' WHERE ${versioned}"
  "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
  "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('{${UPGRADE_CODE}}', '${VERSION}', 513, 'WIX_UPGRADE_DETECTED')")
# An upgrade installs the optional feature that was installed (the registry value that its
# component writes): the simulator when it was there. A feature the command line names
# (ADDLOCAL, REMOVE) goes as it says.
list(APPEND queries
  "CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` SHORT NOT NULL, `Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)"
  "INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) VALUES ('SimulatedHost', 1, 'VANTRY_HAD_SIMULATOR')")
foreach(query ${queries})
  execute_process(COMMAND ${MSIBUILD} ${OUTPUT} -q ${query} RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "msibuild failed: ${query}")
  endif()
endforeach()
