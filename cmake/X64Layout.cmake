# What lies beside the 64-bit Vantry.dll (INSTALLFOLDER\x64\Vantry.dll), in one place: the
# WoW64 suite lays these out there, the benchmark measures them, and the 64-bit package ships
# them. The host bridge changes only this file.
#
#   VANTRY_X64_FILES      laid out beside the 64-bit DLL by the suite and the benchmark: the
#                         host library that the 64-bit DLL loads. Until the host bridge is
#                         there, a 64-bit build of the simulated host, called in-process.
#   VANTRY_X64_SHIPPED    the file names, among VANTRY_X64_FILES, that the 64-bit package
#                         installs beside the 64-bit DLL (never a hostlink.dll: that place
#                         belongs to the plant's library). None yet; the bridge's helper then.
#   VANTRY_X64_SIMULATOR  the simulated host that the 64-bit package installs into
#                         Simulator\x64\, for trying pages from 64-bit processes.
# Only the win64 tree includes it: the targets it names are its own.
set(VANTRY_X64_FILES $<TARGET_FILE:hostlink>)
set(VANTRY_X64_SHIPPED "")
set(VANTRY_X64_SIMULATOR $<TARGET_FILE:hostlink>)

# The 32-bit pieces that the 64-bit package and the WoW64 suite take from the win32 tree.
set(VANTRY_WIN32_BUILD "" CACHE PATH "The win32 tree that the win64 tree takes its 32-bit pieces from")
set(VANTRY_WIN32_DLL ${VANTRY_WIN32_BUILD}/src/com/Vantry.dll)
set(VANTRY_WIN32_HOSTLINK ${VANTRY_WIN32_BUILD}/hostsim/hostlink.dll)
