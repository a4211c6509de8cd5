# The uploader sends through the object-store client.
if(TARGET orv_objectstore)
  target_link_libraries(orv_engine PUBLIC orv_objectstore)
endif()
