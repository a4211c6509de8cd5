# Packs the skin archive: every entry at the root, in a fixed order, with a fixed time stamp
# and fixed permissions, so that the same inputs always give the same bytes.
# Variables: SOURCE_DIR, IMAGE_DIR, STAGE_DIR, OUTPUT, ENTRY_LISTS (a file that sets the lists
# LAYOUTS, IMAGES and LANGUAGES).
include(${ENTRY_LISTS})
find_program(ZIP_EXECUTABLE zip REQUIRED)
find_program(TOUCH_EXECUTABLE touch REQUIRED)
file(REMOVE_RECURSE ${STAGE_DIR})
file(MAKE_DIRECTORY ${STAGE_DIR})
set(entries "")
foreach(f ${LAYOUTS} ${LANGUAGES})
  file(COPY_FILE ${SOURCE_DIR}/${f} ${STAGE_DIR}/${f})
endforeach()
foreach(f ${IMAGES})
  file(COPY_FILE ${IMAGE_DIR}/${f} ${STAGE_DIR}/${f})
endforeach()
foreach(f ${LAYOUTS} ${IMAGES} ${LANGUAGES})
  file(CHMOD ${STAGE_DIR}/${f} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND entries ${f})
endforeach()
# DOS time stamps are local time: pin the zone as well as the time.
set(ENV{TZ} UTC)
execute_process(COMMAND ${TOUCH_EXECUTABLE} -d "2024-01-01 00:00:00" ${entries}
  WORKING_DIRECTORY ${STAGE_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "touch failed: ${rc}")
endif()
file(REMOVE ${OUTPUT})
# -X: no extra fields (no uid/gid, no extended times); -D: no folder entries; -9: fixed level.
execute_process(COMMAND ${ZIP_EXECUTABLE} -q -X -D -9 ${OUTPUT} ${entries}
  WORKING_DIRECTORY ${STAGE_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zip failed: ${rc}")
endif()
