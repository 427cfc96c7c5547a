# One static library per layer folder, named quintavel_<layer>, built from every source in it.
# Headers are included from src/ ("Common/Result.h"). DEPENDS are the libraries its headers use
# (PUBLIC); PRIVATE the ones only its sources use, so their headers stay out of the layers above.
function(quintavel_add_layer layer)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  string(TOLOWER ${layer} lower)
  add_library(quintavel_${lower} STATIC ${sources})
  quintavel_refresh_automoc(quintavel_${lower} "${sources}")
  target_include_directories(quintavel_${lower} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quintavel_${lower} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE})
  quintavel_use_pch(quintavel_${lower})
  quintavel_warnings_as_errors(quintavel_${lower})
endfunction()

# Warnings fail the build of src/ (not of tests, benchmarks or tools), so none piles up unseen.
# -DQUINTAVEL_WERROR=OFF (or WERROR=OFF scripts/build) turns that off, e.g. for a newer compiler
# with new warnings; scripts/run builds without it, since a user's build should not stop on one.
option(QUINTAVEL_WERROR "Treat compiler warnings in src/ as errors" ON)

function(quintavel_warnings_as_errors target)
  if(QUINTAVEL_WERROR)
    # g++ 12's maybe-uninitialized analysis at -O2/-O3 reports members of moved or copied
    # std::optional and std::variant values that are never read; it stays a warning there (an
    # optimised build stopped on it), every other warning fails the build.
    target_compile_options(${target} PRIVATE -Werror
      $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-error=maybe-uninitialized>)
  endif()
endfunction()

# Precompiled headers: the Qt and QCoro headers that nearly every source includes. They are off
# when ccache compiles: a .gch holds the absolute path of its build folder, so every object that
# uses it misses the cache in any other clone or worktree, and a warm shared cache is worth far
# more than the header parse a .gch saves.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(quintavel_pch_default OFF)
else()
  set(quintavel_pch_default ON)
endif()
option(QUINTAVEL_PCH "Use precompiled headers" ${quintavel_pch_default})

function(quintavel_use_pch target)
  if(QUINTAVEL_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/QuintavelPrelude.h)
  else()
    target_compile_options(${target} PRIVATE
      "SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/QuintavelPrelude.h")
  endif()
endfunction()

# With Ninja, AUTOMOC decides whether to run again from the headers it saw last time, so a header
# that a glob picks up after a pull (a new view model) gets no moc file and the link fails on its
# missing vtable. When the target's file list changed since the last configure, its stamp goes.
function(quintavel_refresh_automoc target sources)
  string(SHA256 listed "${sources}")
  if(NOT "${listed}" STREQUAL "${QUINTAVEL_SOURCES_${target}}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    set(QUINTAVEL_SOURCES_${target} "${listed}" CACHE INTERNAL "")
  endif()
endfunction()
