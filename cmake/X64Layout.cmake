# What lies beside the 64-bit Vantry.dll (INSTALLFOLDER\x64\Vantry.dll), in one place: the
# WoW64 suite and the benchmark lay these out there, and the 64-bit package ships some of
# them. The host bridge changes only this file.
#
#   VANTRY_X64_SHIPPED    the files that the 64-bit package installs beside the 64-bit DLL
#                         (and the suite lays out). None yet; the bridge's helper then.
#   VANTRY_X64_TEST_HOST  the host library that the suite and the benchmark lay out for the
#                         64-bit DLL, and the package never ships there (that place belongs
#                         to the plant's library). Until the host bridge is there, a 64-bit
#                         build of the simulated host, which the 64-bit DLL calls in-process.
#   VANTRY_X64_FILES      both: everything laid out beside the 64-bit DLL.
#   VANTRY_X64_SIMULATOR  the simulated host that the 64-bit package installs into
#                         Simulator\x64\, for trying pages from 64-bit processes.
# Only the win64 tree includes it: the targets it names are its own.
set(VANTRY_X64_SHIPPED "")
set(VANTRY_X64_TEST_HOST $<TARGET_FILE:hostlink>)
set(VANTRY_X64_FILES ${VANTRY_X64_SHIPPED} ${VANTRY_X64_TEST_HOST})
set(VANTRY_X64_SIMULATOR $<TARGET_FILE:hostlink>)

# The 32-bit pieces that the 64-bit package and the WoW64 suite take from the win32 tree.
set(VANTRY_WIN32_BUILD "" CACHE PATH "The win32 tree that the win64 tree takes its 32-bit pieces from")
set(VANTRY_WIN32_DLL ${VANTRY_WIN32_BUILD}/src/com/Vantry.dll)
set(VANTRY_WIN32_HOSTLINK ${VANTRY_WIN32_BUILD}/hostsim/hostlink.dll)
