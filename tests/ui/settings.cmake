# The settings dialog and the proxy test dialog on real windows (offscreen), against the emulated
# center over TLS and real proxies.
if(TARGET orv_center_emulator AND TARGET orv_testpeers)
  orv_add_test(NAME ui_setting_tests LABEL ui
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UiTestSupport.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/WorkDlgHarness.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/SettingDlgHarness.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/SettingDlgTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/SettingDlgWorkerTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/TestProxyDlgTest.cpp
    LIBS orv_ui orv_center_emulator orv_testpeers
    ENV SDL_VIDEODRIVER=offscreen ORV_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/screenshots
    TIMEOUT 300)
endif()
