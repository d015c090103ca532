# Layers the build enforces.
#
# No target sees the source tree's root. Each layer compiles against an include root of its own:
# a generated folder of links to the source folders it may include, so that an include that runs
# up the layers ("scenes/..." from the engine, "host/..." from the game) is simply not found.
# The game sees only the engine's interface headers (engine/<subsystem>/*.h), never a backend's.
#
# Third-party headers that sit on the compiler's default path (curl/curl.h, SDL2/SDL.h, png.h,
# ...) would be found from anywhere, so each target also gets a folder of stand-ins, searched
# first, for the libraries it may not use: including one stops the build with a message naming
# the layer.

set(MT_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# mt_include_root(<name> <folder>...): a root with links to the given source folders. The folder
# "engine-api" stands for the engine's interface headers only.
function(mt_include_root name)
  set(root ${MT_ROOTS}/${name})
  set_property(GLOBAL PROPERTY MT_ROOT_FOLDERS_${name} "${ARGN}")
  set_property(GLOBAL APPEND PROPERTY MT_ROOTS_MADE ${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${ARGN})
    if(folder STREQUAL "engine-api")
      file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/engine/*/*.h)
      foreach(h ${headers})
        get_filename_component(dir ${root}/${h} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${h} ${root}/${h} SYMBOLIC)
      endforeach()
    else()
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# The third-party libraries a layer may or may not use, by the headers that name them.
set(MT_LIB_SDL SDL.h SDL2/SDL.h)
set(MT_LIB_SDL_IMAGE SDL_image.h SDL2/SDL_image.h)
set(MT_LIB_SDL_MIXER SDL_mixer.h SDL2/SDL_mixer.h)
set(MT_LIB_CURL curl/curl.h)
set(MT_LIB_JNI jni.h)
set(MT_LIB_PIXMAN pixman.h pixman-1/pixman.h)
set(MT_LIB_CAIRO cairo.h cairo/cairo.h)
set(MT_LIB_HTTPLIB httplib.h)
set(MT_LIB_PNG png.h)
set(MT_LIB_ZLIB zlib.h)
set(MT_LIB_PUGIXML pugixml.hpp)
set(MT_LIBS SDL SDL_IMAGE SDL_MIXER CURL JNI PIXMAN CAIRO HTTPLIB PNG ZLIB PUGIXML)

option(MT_WERROR "Treat compiler warnings as errors (CI)" OFF)

# mt_layer(<target> ROOT <name> [ALLOW <lib>...]): compiles <target> against include root <name>
# with the project's warnings; every library of MT_LIBS not in ALLOW gets a stand-in that fails.
function(mt_layer target)
  cmake_parse_arguments(L "" "ROOT" "ALLOW" ${ARGN})
  set(guard ${CMAKE_BINARY_DIR}/include-guards/${target})
  file(REMOVE_RECURSE ${guard})
  foreach(lib ${MT_LIBS})
    if(NOT lib IN_LIST L_ALLOW)
      foreach(h ${MT_LIB_${lib}})
        file(WRITE ${guard}/${h}
          "#error \"layer ${target} may not include <${h}>: only its backend talks to that library\"\n")
      endforeach()
    endif()
  endforeach()
  if(EXISTS ${guard})
    target_include_directories(${target} BEFORE PRIVATE ${guard})
  endif()
  target_include_directories(${target} PRIVATE ${MT_ROOTS}/${L_ROOT})
  set_target_properties(${target} PROPERTIES MT_LAYER_ROOT "${L_ROOT}" MT_LAYER_ALLOW "${L_ALLOW}")
  if(NOT target MATCHES "^mt_probe_")
    set_property(GLOBAL APPEND PROPERTY MT_LAYER_TARGETS ${target})
  endif()
  mt_warnings(${target})
endfunction()

# Writes MT_LAYER_MANIFEST: a line "root <name> <folder>..." for each include root, the folders
# it links ("engine-api": the engine's interface headers only), and "layer <target> <root>" for
# each layer target. The test of what the build really included (tests/cmake) reads it.
set(MT_LAYER_MANIFEST ${CMAKE_BINARY_DIR}/layers.txt)
function(mt_write_layer_manifest)
  get_property(roots GLOBAL PROPERTY MT_ROOTS_MADE)
  get_property(targets GLOBAL PROPERTY MT_LAYER_TARGETS)
  set(text "")
  foreach(r ${roots})
    get_property(folders GLOBAL PROPERTY MT_ROOT_FOLDERS_${r})
    list(JOIN folders " " folders)
    string(APPEND text "root ${r} ${folders}\n")
  endforeach()
  foreach(t ${targets})
    get_target_property(root ${t} MT_LAYER_ROOT)
    string(APPEND text "layer ${t} ${root}\n")
  endforeach()
  file(WRITE ${MT_LAYER_MANIFEST} "${text}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL mt_write_layer_manifest)

# The project's warnings, once per target.
function(mt_warnings target)
  get_target_property(done ${target} MT_WARNINGS)
  if(NOT done)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow $<$<BOOL:${MT_WERROR}>:-Werror>)
    set_target_properties(${target} PROPERTIES MT_WARNINGS ON)
  endif()
endfunction()

# Gives every target built under `dir` the project's warnings (run last, so that targets made in
# folders that do not call mt_warnings, such as the asset generator's, get them too).
function(mt_warnings_everywhere dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      mt_warnings(${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    mt_warnings_everywhere(${d})
  endforeach()
endfunction()
# Once the whole tree is read.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL mt_warnings_everywhere ${CMAKE_SOURCE_DIR})
