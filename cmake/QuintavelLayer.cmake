# One static library per layer folder, named quintavel_<layer>, built from every source in it.
# Headers are included from src/ ("Common/Result.h"). DEPENDS are the libraries its headers use
# (PUBLIC); PRIVATE the ones only its sources use, so their headers stay out of the layers above.
# NO_MOC: a layer without Qt meta-objects. Its headers then do not feed a moc step, which would
# otherwise re-run, and with it the moc and type-registration sources of every layer above, after
# a change to any of them.
function(quintavel_add_layer layer)
  cmake_parse_arguments(ARG "NO_MOC" "" "DEPENDS;PRIVATE;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  string(TOLOWER ${layer} lower)
  add_library(quintavel_${lower} STATIC ${sources})
  if(ARG_NO_MOC)
    set_target_properties(quintavel_${lower} PROPERTIES AUTOMOC OFF)
  else()
    quintavel_refresh_automoc(quintavel_${lower} "${sources}")
  endif()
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
# Left empty, it follows the launcher at every configure, so a build folder configured once with
# ccache and once without does the right thing both times.
set(QUINTAVEL_PCH "" CACHE STRING "Use precompiled headers: ON, OFF, or empty for on without ccache")
if(QUINTAVEL_PCH STREQUAL "")
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(QUINTAVEL_PCH OFF)
  else()
    set(QUINTAVEL_PCH ON)
  endif()
endif()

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

# Tests, tools and benchmarks carry line tables only: enough for a debugger's backtrace and the
# sanitizers' reports, at a fraction of the full debug information's compile and link time. The
# program's own libraries keep full debug information.
function(quintavel_light_debug_info target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-g1>)
endfunction()

# Test programs can be compiled in batches: one translation unit includes several of
# their sources, so the heavy headers those share (Qt Quick, the view models, GoogleTest) are parsed
# once a batch rather than once a file, which was most of a cold build's time on a small machine.
# A batch names its sources by their path from the project's root, so its text is the same in
# every clone and the compiler cache is shared between clones. Names at namespace scope in such a
# source must be unique within its program: a batch shares one anonymous namespace.
set(QUINTAVEL_BATCH_SIZE 8 CACHE STRING "Sources of a test program in one batch")

function(quintavel_compile_in_batches target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "_batches/batch_[0-9]+\\.cpp$")
  set(resolved)
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND resolved ${source})
  endforeach()
  list(SORT resolved)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
  set(batches)
  set(content "")
  set(count 0)
  list(LENGTH resolved total)
  foreach(source IN LISTS resolved)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    list(LENGTH batches made)
    math(EXPR done "${made} * ${QUINTAVEL_BATCH_SIZE} + ${count}")
    if(count EQUAL QUINTAVEL_BATCH_SIZE OR done EQUAL total)
      set(batch ${folder}/batch_${made}.cpp)
      # Written only when its text changes, so a configure recompiles nothing by itself.
      file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
      list(APPEND batches ${batch})
      set(content "")
      set(count 0)
    endif()
  endforeach()
  # Batches of a longer source list than today's.
  file(GLOB written ${folder}/batch_*.cpp)
  foreach(file IN LISTS written)
    if(NOT file IN_LIST batches)
      file(REMOVE ${file})
    endif()
  endforeach()
  # The target compiles the batches in place of the sources. (Marking the sources header-only
  # instead would mark them so for every target of the folder: a source can be shared.)
  get_target_property(all ${target} SOURCES)
  list(REMOVE_ITEM all ${sources})
  set_property(TARGET ${target} PROPERTY SOURCES ${all} ${batches})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # g++ takes an included source for a header and warns of its anonymous-namespace types in them.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
