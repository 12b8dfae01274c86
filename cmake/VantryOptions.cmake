# Warnings and sanitizers shared by every target of the project.
add_library(vantry_options INTERFACE)
# Every target of the project (src/, hostsim/, tests/, bench/, fuzz/, examples/) builds with
# these warnings as errors: a warning printed on every build is one nobody reads.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(vantry_options INTERFACE -Wall -Wextra -Wno-unused-parameter -Werror)
endif()
# The stricter warnings, as errors, which every folder adds to its targets: a narrowing or sign
# change, or a name that hides another, is written out where it is meant.
set(VANTRY_STRICT_WARNINGS "")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(VANTRY_STRICT_WARNINGS -Wconversion -Wsign-conversion -Wshadow -Werror)
endif()
if(VANTRY_SANITIZE)
  target_compile_options(vantry_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # g++'s flow analysis under the sanitizers finds "maybe uninitialized" members inside the
  # standard library's own templates (std::regex, std::function); those are not ours to fix.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(vantry_options INTERFACE -Wno-maybe-uninitialized)
  endif()
  target_link_options(vantry_options INTERFACE -fsanitize=address,undefined)
endif()
if(VANTRY_TSAN)
  target_compile_options(vantry_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vantry_options INTERFACE -fsanitize=thread)
endif()
if(WIN32)
  # One self-contained binary: no mingw runtime DLLs to ship beside it.
  target_link_options(vantry_options INTERFACE -static -static-libgcc -static-libstdc++)
  target_compile_definitions(vantry_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()
