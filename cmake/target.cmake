# Target build: the firmware's layers (firmware.cmake) for the Cortex-A9,
# linked at 0x00100000 with the start-up code of firmware/target.
set(ZELV_FW_DEFINITIONS ZELV_TARGET=1)
set(ZELV_FW_OPTIONS)
set(ZELV_FW_PLATFORM)
include(${CMAKE_SOURCE_DIR}/cmake/firmware.cmake)
# The embedded images (payload.cmake: .fwdata and the link-time words).
include(${CMAKE_SOURCE_DIR}/cmake/payload.cmake)

if(EXISTS ${CMAKE_SOURCE_DIR}/firmware/target/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/firmware/target ${CMAKE_BINARY_DIR}/fwprog)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/target/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/target ${CMAKE_BINARY_DIR}/testprog)
endif()
