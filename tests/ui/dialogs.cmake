# The dialog pattern, the message box, the language switch and the screenshots of every window.
orv_add_test(NAME ui_dialog_tests LABEL ui
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UiTestSupport.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/MsgDlgTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/DialogBaseTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/LanguageTest.cpp
  LIBS orv_ui
  ENV SDL_VIDEODRIVER=offscreen ORV_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/screenshots)
orv_add_test(NAME ui_screenshot_tests LABEL ui
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UiTestSupport.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ScreenshotTest.cpp
  LIBS orv_ui
  ENV SDL_VIDEODRIVER=offscreen ORV_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/screenshots)
