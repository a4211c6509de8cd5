# The patch selection, selected-patches and patch filter settings dialogs on real windows
# (offscreen), over a real work dialog and a settings file in a temporary folder.
orv_add_test(NAME ui_patchdlg_tests LABEL ui
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UiTestSupport.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/WorkDlgHarness.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/PatchDlgFixture.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/PatchFilterDlgTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/PatchSelectedDlgTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/PatchDlgScreenshotTest.cpp
  LIBS orv_ui
  ENV SDL_VIDEODRIVER=offscreen ORV_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/screenshots)
orv_add_test(NAME ui_leaksetting_tests LABEL ui
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UiTestSupport.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/WorkDlgHarness.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/PatchDlgFixture.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/LeakSettingDlgTest.cpp
  LIBS orv_ui
  ENV SDL_VIDEODRIVER=offscreen ORV_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/screenshots)
