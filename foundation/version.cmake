# The build's version (CMake project version, e.g. 1.0.0.1) compiled into FileVersion.cpp.
set(_orv_tweak ${PROJECT_VERSION_TWEAK})
if(NOT _orv_tweak)
  set(_orv_tweak 0)
endif()
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/FileVersion.cpp PROPERTIES COMPILE_DEFINITIONS
  "ORV_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};ORV_VERSION_MINOR=${PROJECT_VERSION_MINOR};ORV_VERSION_PATCH=${PROJECT_VERSION_PATCH};ORV_VERSION_TWEAK=${_orv_tweak};ORV_VERSION=\"${PROJECT_VERSION}\"")
