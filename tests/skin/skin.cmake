# The skin archive, its layouts, images and language files.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORV_TEST_MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ORV_TEST_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
orv_add_test(NAME skin_tests LABEL ui
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SkinArchive.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/SkinArchiveTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/LanguageFileTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/LayoutFileTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/CodeReferencesTest.cpp
  LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,orv_skin_resources>" orv_platform
       PkgConfig::ORV_TEST_MINIZIP PkgConfig::ORV_TEST_PUGIXML)
target_compile_definitions(skin_tests PRIVATE
  ORV_SKIN_ZIP_PATH="${ORV_SKIN_ZIP_PATH}"
  ORV_SKIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}/skin"
  ORV_PROJECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  ORV_CMAKE_COMMAND="${CMAKE_COMMAND}"
  ORV_SKIN_ENTRY_LISTS="${ORV_SKIN_ENTRY_LISTS_PATH}"
  ORV_SKIN_IMAGE_DIR="${CMAKE_BINARY_DIR}/skin/images")
