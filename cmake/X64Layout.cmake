# What lies beside the 64-bit Vantry.dll (INSTALLFOLDER\x64\Vantry.dll), in one place: the
# WoW64 suite and the benchmark lay these out there, and the 64-bit package ships some of
# them.
#
#   VANTRY_X64_SHIPPED    the files that the 64-bit package installs beside the 64-bit DLL
#                         (and the suite lays out): the 32-bit host bridge, which makes the
#                         64-bit DLL's host calls.
#   VANTRY_X64_TEST_HOST  the host library that the suite and the benchmark lay out beside
#                         the bridge, where it looks first, and the package never ships there
#                         (that place belongs to the plant's library): the 32-bit simulator.
#   VANTRY_X64_FILES      both: everything laid out beside the 64-bit DLL.
# Only the win64 tree includes it; the 32-bit pieces come from the win32 tree
# (VANTRY_WIN32_BUILD, cmake/HostBridge.cmake).
set(VANTRY_WIN32_DLL ${VANTRY_WIN32_BUILD}/src/com/Vantry.dll)
set(VANTRY_WIN32_HOSTLINK ${VANTRY_WIN32_BUILD}/hostsim/hostlink.dll)
set(VANTRY_X64_SHIPPED ${VANTRY_WIN32_BUILD}/src/hostbridge/VantryBridge.exe)
set(VANTRY_X64_TEST_HOST ${VANTRY_WIN32_HOSTLINK})
set(VANTRY_X64_FILES ${VANTRY_X64_SHIPPED} ${VANTRY_X64_TEST_HOST})
