# Puts the shipped definition files into the program folder. The settings
# file is the user's once it is there: it is copied only when missing, so a
# rebuild never wipes the settings saved by the tool.
file(GLOB files ${SOURCE_DIR}/*.ini)
foreach(file ${files})
  get_filename_component(name ${file} NAME)
  if(name STREQUAL "ZudeVava.ini")
    if(NOT EXISTS ${TARGET_DIR}/${name})
      file(COPY ${file} DESTINATION ${TARGET_DIR})
    endif()
  else()
    file(COPY_FILE ${file} ${TARGET_DIR}/${name} ONLY_IF_DIFFERENT)
  endif()
endforeach()
