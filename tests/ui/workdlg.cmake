# The work dialog, its rows and the main window on real windows (offscreen).
orv_add_test(NAME ui_workdlg_tests LABEL ui
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UiTestSupport.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/WorkDlgHarness.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/WorkDlgEventTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/WorkDlgTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/RowTest.cpp
  LIBS orv_ui
  ENV SDL_VIDEODRIVER=offscreen)
orv_add_test(NAME ui_maindlg_tests LABEL ui
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UiTestSupport.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/WorkDlgHarness.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/MainDlgTest.cpp
  LIBS orv_ui
  ENV SDL_VIDEODRIVER=offscreen)
