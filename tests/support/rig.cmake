# The one rig of the host tests and the fuzz targets (SocRig, FirmwareState),
# without GoogleTest so that the fuzz targets link it too. A program that
# links it gets the firmware's RAM gathered by its link (FirmwareState.ld);
# it lists ZELV_RIG_LINK_SCRIPT in its LINK_DEPENDS to be relinked when that
# changes.
set(ZELV_RIG_LINK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/FirmwareState.ld)
set(ZELV_RIG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SocRig.cpp ${CMAKE_CURRENT_LIST_DIR}/FirmwareState.cpp)
add_library(zelv_rig STATIC ${ZELV_RIG_SOURCES})
target_include_directories(zelv_rig PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zelv_rig PUBLIC zelv_fw zelv_platform)
target_compile_options(zelv_rig PRIVATE -funsigned-char)
target_link_libraries(zelv_rig PRIVATE zelv_warnings)
target_link_options(zelv_rig INTERFACE -Wl,-T,${ZELV_RIG_LINK_SCRIPT})
