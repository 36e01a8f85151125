# vantaris_embed_resources(<target>)
# Generates a C++ table holding every file below resources/ and compiles it
# into <target>, so that each deliverable (and each test program) carries its
# own copy of the resources.
file(GLOB_RECURSE VANTARIS_RESOURCE_FILES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/resources/*)
list(FILTER VANTARIS_RESOURCE_FILES EXCLUDE REGEX "/README[^/]*$")
# resources/data/ holds the data files of the program folder, not resources.
list(FILTER VANTARIS_RESOURCE_FILES EXCLUDE REGEX "/resources/data/")

set(VANTARIS_RESOURCE_TABLE ${CMAKE_BINARY_DIR}/generated/EmbeddedResources.cpp)
add_custom_command(
  OUTPUT ${VANTARIS_RESOURCE_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND embed_resources ${VANTARIS_RESOURCE_TABLE} ${PROJECT_SOURCE_DIR}/resources
          ${VANTARIS_RESOURCE_FILES}
  DEPENDS embed_resources ${VANTARIS_RESOURCE_FILES}
  COMMENT "Embedding resources"
  VERBATIM)
add_custom_target(vantaris_resource_table DEPENDS ${VANTARIS_RESOURCE_TABLE})
# The table is compiled once; every program and library that embeds it links
# its own copy of the object.
add_library(vantaris_resources OBJECT ${VANTARIS_RESOURCE_TABLE})
add_dependencies(vantaris_resources vantaris_resource_table)
target_include_directories(vantaris_resources PRIVATE "${PROJECT_SOURCE_DIR}")

function(vantaris_embed_resources target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:vantaris_resources>)
  add_dependencies(${target} vantaris_resources)
endfunction()
