# Target build: the firmware for the Cortex-A9, linked at 0x00100000.
add_library(zelv_fw STATIC ${ZELV_FW_SOURCES})
target_include_directories(zelv_fw PUBLIC ${ZELV_FW_INCLUDES})
target_compile_definitions(zelv_fw PUBLIC ZELV_TARGET=1)
target_compile_options(zelv_fw PRIVATE ${ZELV_WARNINGS})
# The embedded images (payload.cmake: .fwdata and the link-time words).
include(${CMAKE_SOURCE_DIR}/cmake/payload.cmake)

if(EXISTS ${CMAKE_SOURCE_DIR}/firmware/target/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/firmware/target ${CMAKE_BINARY_DIR}/fwprog)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/target/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/target ${CMAKE_BINARY_DIR}/testprog)
endif()
