# Fails on a system header outside the files that hold each system's own
# calls: what only POSIX or only Windows has is included only by a file
# named for its system (*_posix.cpp, *_windows.cpp), one per concern, so
# that everything else builds for both. The Windows program's windows and
# entry (ui/win32/, win32_*.cpp) are Windows' own throughout.
#
#   cmake -DSOURCE_DIR=src -P check_system_calls.cmake

cmake_minimum_required(VERSION 3.25)

# POSIX's own headers, and Windows' own with its C runtime's extras.
set(system_headers "unistd|fcntl|spawn|signal|dirent|pthread|termios|dlfcn|poll|sys/[a-z_/]+"
                   "windows|winbase|winnt|io|direct|shellapi|shlobj|process")
list(JOIN system_headers "|" system_headers)
set(faults "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(source ${sources})
  if(source MATCHES "_(posix|windows)\\.cpp$" OR source MATCHES "(^|/)win32(/|_)")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line ${includes})
    if(line MATCHES "<(${system_headers})\\.h>")
      list(APPEND faults "${source}: includes <${CMAKE_MATCH_1}.h> outside a *_posix.cpp or *_windows.cpp file")
    endif()
  endforeach()
endforeach()

list(LENGTH sources checked)
if(checked EQUAL 0)
  message(FATAL_ERROR "no source files found under ${SOURCE_DIR}: nothing was checked")
endif()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "system headers outside the files for their system:\n  ${text}")
endif()
message(STATUS "${checked} files, system headers only in the files for their system")
