# The self-extracting module is linked statically against musl, so that it
# runs on any x86-64 Linux whatever its C library. glibc cannot do this
# within the module's size limit: its static runtime alone is larger than the
# limit. The compiler's own C++ runtime is used on top of musl; the few glibc
# names it expects come from platform/musl/.
#
# ZV_SFX_MUSL is on for GCC builds without sanitizers (their runtimes exist
# only as shared libraries, so those builds get a dynamic module). The layers
# the module needs then get a twin library, <layer>_musl, compiled against
# musl's headers (zv_add_layer makes them).

set(ZV_SFX_LAYERS platform common codec format patch shell kelpaw)
set(ZV_SFX_MAX_BYTES 524288) # 512 KiB

set(zv_sfx_musl_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT ZV_SANITIZE AND NOT ZV_FUZZ)
  set(zv_sfx_musl_default ON)
endif()
option(ZV_SFX_MUSL "Link the self-extracting module statically against musl" ${zv_sfx_musl_default})
if(NOT ZV_SFX_MUSL)
  return()
endif()

find_path(ZV_MUSL_INCLUDE_DIR NAMES stdlib.h
          PATHS /usr/include/x86_64-linux-musl /usr/lib/musl/include NO_DEFAULT_PATH)
find_path(ZV_MUSL_LIB_DIR NAMES libc.a crt1.o
          PATHS /usr/lib/x86_64-linux-musl /usr/lib/musl/lib NO_DEFAULT_PATH)
if(NOT ZV_MUSL_INCLUDE_DIR OR NOT ZV_MUSL_LIB_DIR)
  message(FATAL_ERROR "musl was not found; the self-extracting module needs it "
                      "(scripts/install-deps.sh --build installs it), or configure with "
                      "-DZV_SFX_MUSL=OFF for a module linked against glibc, which is too large "
                      "to ship.")
endif()

# The compiler's files: its C++ headers (in its search order, up to its own
# include folder; the C library's folders follow and are replaced by musl's)
# and its runtime libraries and start files.
function(zv_compiler_file variable name)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The compiler has no ${name}, which the self-extracting module needs.")
  endif()
  set(${variable} ${path} PARENT_SCOPE)
endfunction()
zv_compiler_file(zv_gcc_include include)
set(zv_musl_cxx_includes)
foreach(folder IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  list(APPEND zv_musl_cxx_includes ${folder})
  if(folder STREQUAL zv_gcc_include)
    break()
  endif()
endforeach()
zv_compiler_file(zv_libstdcxx libstdc++.a)
zv_compiler_file(zv_libgcc libgcc.a)
zv_compiler_file(zv_libgcc_eh libgcc_eh.a)
zv_compiler_file(zv_crtbegin crtbeginT.o)
zv_compiler_file(zv_crtend crtend.o)

# Compiles `target` against musl's headers, each function and object in a
# section of its own, so that the link leaves out what the module never calls
# (the layers hold code for the other programs too).
function(zv_use_musl target)
  set(options -nostdinc -ffunction-sections -fdata-sections)
  foreach(folder IN LISTS zv_musl_cxx_includes ZV_MUSL_INCLUDE_DIR)
    list(APPEND options "SHELL:-isystem ${folder}")
  endforeach()
  list(APPEND options "SHELL:-include ${PROJECT_SOURCE_DIR}/platform/musl/GlibcxxOnMusl.h")
  target_compile_options(${target} PRIVATE ${options})
endfunction()

# The C and C++ runtimes, linked after everything else (platform_musl, the
# lowest layer, links them).
add_library(zv_musl_runtime INTERFACE)
target_link_libraries(zv_musl_runtime INTERFACE
  -Wl,--start-group ${zv_libstdcxx} ${zv_libgcc} ${zv_libgcc_eh} ${ZV_MUSL_LIB_DIR}/libc.a
  -Wl,--end-group ${zv_crtend} ${ZV_MUSL_LIB_DIR}/crtn.o)

# Makes `target` a static executable on musl: its start files in front,
# nothing of the system's, and the glibc names the C++ runtime calls as an
# object of its own (an archive member would be looked for too early).
function(zv_link_musl_executable target)
  zv_use_musl(${target})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/musl/CxxRuntimeBridge.cpp)
  target_link_options(${target} PRIVATE -static -nostdlib ${ZV_MUSL_LIB_DIR}/crt1.o
                      ${ZV_MUSL_LIB_DIR}/crti.o ${zv_crtbegin})
endfunction()
