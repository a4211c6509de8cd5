# The toolkit's tests run real windows under SDL's offscreen driver; screenshots go to
# <build>/tests/toolkit/screenshots.
orv_add_test(NAME toolkit_tests LABEL toolkit
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/SkinFixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/AttributesTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ResourceTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/LayoutTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/NotifyTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/FocusTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ToolTipTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WindowTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DrawingTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ShowcaseTest.cpp
  LIBS orv_toolkit
  ENV SDL_VIDEODRIVER=offscreen ORV_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/screenshots)
# The same toolkit on a real X display with a window manager: Xvfb and openbox started by the test.
find_package(X11 QUIET)
if(X11_FOUND AND TARGET orv_xsession)
  orv_add_test(NAME toolkit_display_tests LABEL toolkit
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/SkinFixture.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/X11Probe.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/DisplayTest.cpp
    LIBS orv_toolkit orv_xsession X11::X11)
endif()
