# Checks the library a Java VM loads: it exports the native entry of the message bridge,
# JNI_OnLoad and SDL_main (the entry SDL's activity calls), holds the SDL front end and the GPU
# drawing backend, holds nothing of the desktop host (the host program, its stand-ins, the sample
# promotion server) nor of the tests, needs no shared library beyond those the app ships, and has
# its load segments aligned for 16 KB pages.
#   cmake -DREADELF=readelf -DLIBRARY=libmeadowtale_native.so [-DSANITIZED=ON] -P native_library_symbols.cmake
foreach(var READELF LIBRARY)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(readelf out)
  execute_process(COMMAND ${READELF} ${ARGN} ${LIBRARY} OUTPUT_VARIABLE text RESULT_VARIABLE status
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} ${ARGN} ${LIBRARY} failed: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(faults "")

# The entries the VM looks up: defined, global functions in the dynamic symbol table.
readelf(dynamic --wide --dyn-syms)
foreach(entry Java_com_orchardwix_Meadowtale_AndroidNDKHelper_CPPNativeCallHandler JNI_OnLoad SDL_main)
  if(NOT dynamic MATCHES "FUNC +GLOBAL +DEFAULT +[0-9]+ ${entry}\n")
    list(APPEND faults "does not export ${entry}")
  endif()
endforeach()

# What runs the game on the phone: the front end and the window backend, by name.
readelf(symbols --wide --syms --demangle)
set(shipped_parts "mt::SdlFrontEnd::open" "mt::runApplication" "mt::createWindowRenderer" "SDL_CreateWindow"
  "SDL_CreateRenderer")
foreach(name ${shipped_parts})
  string(FIND "${symbols}" "${name}" at)
  if(at EQUAL -1)
    list(APPEND faults "does not hold ${name}")
  endif()
endforeach()

# Desktop-only and test-only code, by name: defined or merely used, in either symbol table. (The
# test programs' own natives live in libraries of their own, never in this one.)
set(desktop_only "host::" "httplib::" "Java_BridgeTestHooks" "Java_ActivityStandIn")
foreach(name ${desktop_only})
  string(FIND "${symbols}" "${name}" at)
  if(NOT at EQUAL -1)
    list(APPEND faults "holds desktop-only code: ${name}")
  endif()
endforeach()

# The shared libraries it needs: the C and C++ runtimes and the libraries the app bundles.
set(shipped
  "libc\\.so\\..*" "libm\\.so\\..*" "libdl\\.so\\..*" "libpthread\\.so\\..*" "ld-linux-.*\\.so\\..*"
  "libstdc\\+\\+\\.so\\..*" "libc\\+\\+_shared\\.so" "libgcc_s\\.so\\..*" "liblog\\.so" "libandroid\\.so"
  "libSDL2(-2\\.0)?\\.so.*" "libSDL2_mixer(-2\\.0)?\\.so.*"
  "libpixman-1\\.so.*" "libpng16\\.so.*" "libz\\.so.*" "libcurl\\.so.*" "libjansson\\.so.*" "libpugixml\\.so.*")
if(SANITIZED)
  list(APPEND shipped "libasan\\.so.*" "libubsan\\.so.*")  # a test build's own runtimes
endif()
readelf(dynamic_section --wide --dynamic)
string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" needed_lines "${dynamic_section}")
set(needed "")
foreach(line ${needed_lines})
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" lib "${line}")
  list(APPEND needed ${lib})
  set(known FALSE)
  foreach(pattern ${shipped})
    if(lib MATCHES "^${pattern}$")
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    list(APPEND faults "needs ${lib}, which the app does not ship")
  endif()
endforeach()

# Every load segment aligned for 16 KB pages, its offset in the file and its address alike.
readelf(segments --wide --program-headers)
string(REGEX MATCHALL "\n +LOAD +[^\n]+" loads "${segments}")
set(alignments "")
foreach(line ${loads})
  string(STRIP "${line}" line)
  string(REGEX MATCH "LOAD +(0x[0-9a-f]+) +(0x[0-9a-f]+) +0x[0-9a-f]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +[RWE ]+ +(0x[0-9a-f]+)"
    fields "${line}")
  if(NOT fields)
    list(APPEND faults "cannot read the load segment: ${line}")
    continue()
  endif()
  math(EXPR align "${CMAKE_MATCH_3}")
  math(EXPR skew "(${CMAKE_MATCH_1} - ${CMAKE_MATCH_2}) % 16384")
  list(APPEND alignments ${CMAKE_MATCH_3})
  if(align LESS 16384 OR NOT skew EQUAL 0)
    list(APPEND faults "load segment not aligned for 16 KB pages: ${line}")
  endif()
endforeach()
if(NOT loads)
  list(APPEND faults "no load segment found")
endif()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${LIBRARY}:\n  ${text}")
endif()
list(JOIN needed ", " text)
message(STATUS "${LIBRARY} exports the Java entries; it needs ${text}")
list(JOIN alignments ", " text)
message(STATUS "${LIBRARY} load segments aligned to ${text}")
