# cmake -DCSS=<materialdesignicons.css> -DOUTPUT=<table.inc> -P GenerateMaterialIconTable.cmake
#
# Writes the rows of the icon table: one `{u"TrashCanOutline", 0xF0A7A},` per icon, the CSS name
# (`.mdi-trash-can-outline::before { content: "\F0A7A"; }`) in PascalCase as the views name it,
# sorted by name (byte order, as the lookup's binary search compares).
if(NOT CSS OR NOT OUTPUT)
  message(FATAL_ERROR "Usage: cmake -DCSS=<css> -DOUTPUT=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

file(STRINGS ${CSS} lines REGEX "^\\.mdi-[a-z0-9-]+::before {$|^  content: \"\\\\[0-9A-F]+\";$")

set(entries "")
set(names "")
set(pending "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\.mdi-([a-z0-9-]+)::before {$")
    set(pending ${CMAKE_MATCH_1})
  elseif(pending AND line MATCHES "^  content: \"\\\\([0-9A-F]+)\";$")
    set(code ${CMAKE_MATCH_1})
    string(REPLACE "-" ";" parts ${pending})
    set(name "")
    foreach(part IN LISTS parts)
      string(SUBSTRING ${part} 0 1 first)
      string(SUBSTRING ${part} 1 -1 rest)
      string(TOUPPER ${first} first)
      string(APPEND name ${first} ${rest})
    endforeach()
    # A space sorts below every letter and digit, so "Close" comes before "CloseBox".
    list(APPEND entries "${name} ${code}")
    list(APPEND names ${name})
    set(pending "")
  endif()
endforeach()

list(LENGTH entries count)
if(count LESS 1000)
  message(FATAL_ERROR "Only ${count} icons found in ${CSS}; is it the @mdi/font style sheet?")
endif()
list(REMOVE_DUPLICATES names)
list(LENGTH names unique_count)
if(NOT unique_count EQUAL count)
  message(FATAL_ERROR "Two icons of ${CSS} have the same PascalCase name")
endif()
list(SORT entries COMPARE STRING CASE SENSITIVE)

get_filename_component(css_name ${CSS} NAME)
set(text "// Generated from ${css_name} by GenerateMaterialIconTable.cmake; do not edit.\n")
foreach(entry IN LISTS entries)
  string(REPLACE " " ";" fields ${entry})
  list(GET fields 0 name)
  list(GET fields 1 code)
  string(APPEND text "{u\"${name}\", 0x${code}},\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
