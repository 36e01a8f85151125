# Unity batches: each target's own .cpp files are compiled a batch at a time,
# one generated file including several sources, so that the heavy headers
# (GoogleTest, Qt, the framework) are read and their inline code emitted once
# a batch instead of once a file. The generated files include the sources by
# paths relative to themselves, so that a build in another clone of the
# project compiles the same text and ccache can share the objects.
option(VANTARIS_UNITY "Compile each target's sources in batches (faster cold builds)" ON)
set(VANTARIS_UNITY_BATCH 16 CACHE STRING "Source files per unity batch")

# Files whose file-local names clash with another file of their target are
# compiled alone; cmake/unity-alone.txt lists them (one path from the
# project's root per line). A new clash shows as a redefinition or an
# ambiguous call in a batch_N.cpp: rename the helper, or list the file.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt" VANTARIS_UNITY_ALONE_FILES REGEX "^[^#]")
set_property(DIRECTORY "${CMAKE_CURRENT_LIST_DIR}/.." APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt")

# vantaris_unity(<target> [BATCH <n>])
# These files stay alone: a dialog's source that numbers its own items (every
# dialog has its kItemOk), a source with compile options of its own, a file
# listed in cmake/unity-alone.txt, and a file whose pattern is listed in the
# target's VANTARIS_UNITY_ALONE property.
function(vantaris_unity target)
  if(NOT VANTARIS_UNITY)
    return()
  endif()
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  set(batch_size ${VANTARIS_UNITY_BATCH})
  if(ARG_BATCH)
    set(batch_size ${ARG_BATCH})
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(alone ${target} VANTARIS_UNITY_ALONE)
  if(NOT alone)
    set(alone "")
  endif()
  set(kept "")
  set(batched "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      # Generator expressions (objects of other targets) stay as they are.
      list(APPEND kept "${source}")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    get_filename_component(ext "${source}" LAST_EXT)
    set(single OFF)
    file(RELATIVE_PATH from_root "${PROJECT_SOURCE_DIR}" "${source}")
    if(from_root IN_LIST VANTARIS_UNITY_ALONE_FILES)
      set(single ON)
    endif()
    # A source compiled with options of its own keeps them.
    foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS)
      get_source_file_property(own "${source}" TARGET_DIRECTORY ${target} ${property})
      if(own)
        set(single ON)
      endif()
    endforeach()
    foreach(pattern IN LISTS alone)
      if(source MATCHES "${pattern}")
        set(single ON)
      endif()
    endforeach()
    if(NOT single AND ext STREQUAL ".cpp")
      file(STRINGS "${source}" item_numbers REGEX "kItem[A-Za-z0-9_]*[ \t]*=[^=]")
      if(item_numbers)
        set(single ON)
      endif()
    endif()
    if(NOT ext STREQUAL ".cpp" OR single OR source MATCHES "^${CMAKE_BINARY_DIR}/"
       OR NOT source MATCHES "^${PROJECT_SOURCE_DIR}/")
      list(APPEND kept "${source}")
    else()
      list(APPEND batched "${source}")
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set(unity_dir "${CMAKE_BINARY_DIR}/unity/${target}")
  set(index 0)
  set(content "")
  set(in_batch 0)
  set(unity_sources "")
  foreach(source IN LISTS batched)
    file(RELATIVE_PATH relative "${unity_dir}" "${source}")
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL batch_size)
      file(CONFIGURE OUTPUT "${unity_dir}/batch_${index}.cpp" CONTENT "${content}")
      list(APPEND unity_sources "${unity_dir}/batch_${index}.cpp")
      math(EXPR index "${index} + 1")
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    file(CONFIGURE OUTPUT "${unity_dir}/batch_${index}.cpp" CONTENT "${content}")
    list(APPEND unity_sources "${unity_dir}/batch_${index}.cpp")
  endif()
  # Batches left from an earlier configuration with more files go.
  file(GLOB old_batches "${unity_dir}/batch_*.cpp")
  list(REMOVE_ITEM old_batches ${unity_sources})
  if(old_batches)
    file(REMOVE ${old_batches})
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${unity_sources})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch is one translation unit: GCC would take a test fixture in an
    # unnamed namespace, used by the batch's test classes, as a linkage fault.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
