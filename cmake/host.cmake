# Host build: the firmware as a 32-bit program against the SoC model, the
# tools and the tests. Everything executable lands in build/host/bin.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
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
target_compile_options(zelvsim PRIVATE ${ZELV_WARNINGS})

# Register accessor and CP15 shim bound to the model
file(GLOB ZELV_PLAT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/host/*.cpp)
add_library(zelv_platform STATIC ${ZELV_PLAT_SOURCES})
target_include_directories(zelv_platform PUBLIC ${CMAKE_SOURCE_DIR}/platform/host)
target_link_libraries(zelv_platform PUBLIC zelvsim)
target_compile_options(zelv_platform PRIVATE ${ZELV_WARNINGS})

# The partition names, pure data: the runners print them in their summary,
# the emulator runner without linking the rest of the firmware.
set(ZELV_FW_NAMES_SOURCE ${CMAKE_SOURCE_DIR}/firmware/fwprog/ZelvNAND_PartitionName.cpp)
add_library(zelv_fw_names STATIC ${ZELV_FW_NAMES_SOURCE})
target_include_directories(zelv_fw_names PUBLIC ${ZELV_FW_INCLUDES})
target_compile_definitions(zelv_fw_names PRIVATE ZELV_HOST=1)
target_compile_options(zelv_fw_names PRIVATE ${ZELV_WARNINGS} -fno-exceptions -fno-rtti -funsigned-char)

# The firmware itself. Its main() is renamed so that host programs can call it.
list(REMOVE_ITEM ZELV_FW_SOURCES ${ZELV_FW_NAMES_SOURCE})
add_library(zelv_fw STATIC ${ZELV_FW_SOURCES})
target_include_directories(zelv_fw PUBLIC ${ZELV_FW_INCLUDES})
target_compile_definitions(zelv_fw PUBLIC ZELV_HOST=1 PRIVATE main=ZelvFwprog_Main)
target_compile_options(zelv_fw PRIVATE ${ZELV_WARNINGS} -fno-exceptions -fno-rtti -funsigned-char)
target_link_libraries(zelv_fw PUBLIC zelv_platform zelv_fw_names)

# The fuzz build (the "fuzz" preset): the firmware and the SoC model as above,
# the fuzz targets, and nothing else.
option(ZELV_FUZZ "Build the fuzz targets instead of the tools and the tests" OFF)
if(ZELV_FUZZ)
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
  return()
endif()

# Command-line tools: one folder each under tools/.
file(GLOB ZELV_TOOL_DIRS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*/CMakeLists.txt)
foreach(f ${ZELV_TOOL_DIRS})
  get_filename_component(d ${f} DIRECTORY)
  add_subdirectory(${d})
endforeach()

enable_testing()
add_subdirectory(${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/tests)
