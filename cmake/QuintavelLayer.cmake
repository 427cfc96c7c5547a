# One static library per layer folder, named quintavel_<layer>, built from every source in it.
# Headers are included from src/ ("Common/Result.h").
function(quintavel_add_layer layer)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  string(TOLOWER ${layer} lower)
  add_library(quintavel_${lower} STATIC ${sources})
  target_include_directories(quintavel_${lower} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quintavel_${lower} PUBLIC ${ARG_DEPENDS})
  quintavel_use_pch(quintavel_${lower})
endfunction()

# Precompiled headers: the Qt and QCoro headers that nearly every source includes.
function(quintavel_use_pch target)
  target_precompile_headers(${target} PRIVATE
    <QString> <QStringList> <QList> <QHash> <QObject> <QDate> <QDateTime>
    <memory> <vector> <functional> <optional> <variant> <stdexcept>
    <qcoro/qcorotask.h>)
endfunction()
