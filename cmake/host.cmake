# Host build: the firmware as a 32-bit program against the SoC model, the
# tools and the tests. Everything executable lands in build/host/bin.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ZELV_HOST_BIN_DIR})
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  message(FATAL_ERROR "the host build must be 32-bit (configure with the 'host' preset)")
endif()
# Host programs are linked at a fixed address (not position-independent), so
# that their image, the firmware's globals with it, lies low, below the
# peripheral windows of the firmware's address map; platform/host checks it
# when a program starts (HostDma.h).
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# SoC model
file(GLOB ZELV_SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/*.cpp)
add_library(zelvsim STATIC ${ZELV_SIM_SOURCES})
target_include_directories(zelvsim PUBLIC ${CMAKE_SOURCE_DIR}/sim ${CMAKE_SOURCE_DIR}/firmware/include)
target_link_libraries(zelvsim PRIVATE zelv_warnings)

# Register accessor and CP15 shim bound to the model
file(GLOB ZELV_PLAT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/host/*.cpp)
add_library(zelv_platform STATIC ${ZELV_PLAT_SOURCES})
target_include_directories(zelv_platform PUBLIC ${CMAKE_SOURCE_DIR}/platform/host)
target_link_libraries(zelv_platform PUBLIC zelvsim PRIVATE zelv_warnings)

# The firmware's layers (firmware.cmake) against the model. The flow's main()
# is renamed so that host programs can call it. The board library holds the
# partition names, pure data: the runners print them in their summary, the
# emulator runner without linking the rest of the firmware.
set(ZELV_FW_DEFINITIONS ZELV_HOST=1)
set(ZELV_FW_OPTIONS -fno-exceptions -fno-rtti -funsigned-char)
set(ZELV_FW_PLATFORM zelv_platform)
include(${CMAKE_SOURCE_DIR}/cmake/firmware.cmake)
target_compile_definitions(zelv_fw_fwprog PRIVATE main=ZelvFwprog_Main)

# What every host program shares about files and command lines
# (tools/common), and the payload library of the image packer (tools/fwpack),
# also linked by the host runner, the flash checker, the tests and the fuzz
# targets.
add_subdirectory(${CMAKE_SOURCE_DIR}/tools/common ${CMAKE_BINARY_DIR}/tools/common)
find_package(nlohmann_json 3 REQUIRED)
find_package(ZLIB REQUIRED)
add_library(zelv_payload STATIC ${CMAKE_SOURCE_DIR}/tools/fwpack/FwPayload.cpp)
target_include_directories(zelv_payload PUBLIC ${CMAKE_SOURCE_DIR}/tools/fwpack)
target_link_libraries(zelv_payload PRIVATE zelv_hostio nlohmann_json::nlohmann_json ZLIB::ZLIB zelv_warnings)

# The fuzz build (the "fuzz" preset): the firmware and the SoC model as above,
# the fuzz targets, and nothing else.
option(ZELV_FUZZ "Build the fuzz targets instead of the tools and the tests" OFF)
if(ZELV_FUZZ)
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
  return()
endif()

# Command-line tools: one folder each under tools/ (tools/common is above).
file(GLOB ZELV_TOOL_DIRS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*/CMakeLists.txt)
list(REMOVE_ITEM ZELV_TOOL_DIRS ${CMAKE_SOURCE_DIR}/tools/common/CMakeLists.txt)
foreach(f ${ZELV_TOOL_DIRS})
  get_filename_component(d ${f} DIRECTORY)
  add_subdirectory(${d})
endforeach()

enable_testing()
add_subdirectory(${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/tests)
