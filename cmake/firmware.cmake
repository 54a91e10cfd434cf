# The firmware's layers, one library each, lowest first: sys and csl, rtsl,
# board, nonos, fwprog (the target start-up, firmware/target, links the top
# one into the image). A layer's own folder is its public include directory;
# it sees the folders below it only through what it links, so a file that
# includes a header of a layer above its own does not build.
#
# The host and the target build both take the layers from here. Set before
# including this file:
#   ZELV_FW_DEFINITIONS  what the firmware is built for (ZELV_HOST or ZELV_TARGET)
#   ZELV_FW_OPTIONS      compile options of every firmware file
#   ZELV_FW_PLATFORM     host build: what the register accessor, the CP15 shim,
#                        the halt and the image words declared by the firmware
#                        call (platform/host); empty on the target, where they
#                        are inline instructions and link-time symbols
include_guard(GLOBAL)

set(ZELV_FW_DIR ${CMAKE_SOURCE_DIR}/firmware)

# firmware/include: the shared types, the register accessor and the CP15 shim.
add_library(zelv_fw_include INTERFACE)
target_include_directories(zelv_fw_include INTERFACE ${ZELV_FW_DIR}/include)
target_compile_definitions(zelv_fw_include INTERFACE ${ZELV_FW_DEFINITIONS})

# zelv_fw_layer(<folder> <layers it uses>...): the library zelv_fw_<folder>.
function(zelv_fw_layer folder)
  file(GLOB sources CONFIGURE_DEPENDS ${ZELV_FW_DIR}/${folder}/*.cpp)
  add_library(zelv_fw_${folder} STATIC ${sources})
  target_include_directories(zelv_fw_${folder} PUBLIC ${ZELV_FW_DIR}/${folder})
  target_link_libraries(zelv_fw_${folder} PUBLIC ${ARGN} PRIVATE zelv_warnings)
  target_compile_options(zelv_fw_${folder} PRIVATE ${ZELV_FW_OPTIONS})
endfunction()

# Common services (CRC-32, block copies, kernel-abstraction stubs) and the
# register layer.
zelv_fw_layer(sys zelv_fw_include)
zelv_fw_layer(csl zelv_fw_include)
# The service layer: the block copies for the FIO buffers.
zelv_fw_layer(rtsl zelv_fw_csl zelv_fw_sys)
# Board data: pin table, partition sizes and names, region constants, NAND
# device table, in rtsl's types.
zelv_fw_layer(board zelv_fw_rtsl)
# The kernel-less drivers: the console writes the UART and clock registers
# itself, the NAND manager reads the partition sizes, names and region
# constants, and the partition table takes the CRC-32.
zelv_fw_layer(nonos zelv_fw_board zelv_fw_rtsl zelv_fw_csl zelv_fw_sys)
# The programming flow, its image checks and partition programming.
zelv_fw_layer(fwprog zelv_fw_nonos zelv_fw_board zelv_fw_rtsl zelv_fw_sys)

# Host build: every layer that reads or writes a register, halts or runs a
# CP15 operation calls platform/host for it; the flow also takes its image
# words and result area from there. Linked only: no firmware file sees a
# header of the platform or of the SoC model.
if(ZELV_FW_PLATFORM)
  foreach(layer csl rtsl nonos fwprog)
    target_link_libraries(zelv_fw_${layer} PRIVATE $<LINK_ONLY:${ZELV_FW_PLATFORM}>)
  endforeach()
endif()

# The one link upward: the service layer's address map reads the user map
# hook ZelvMmuUserCtrl, which the programming flow defines (ZelvMEMFWPROG).
# Linked only, so rtsl still sees no header of the layers above it; a
# program that uses the address map without the flow's main gets the flow
# with it.
target_link_libraries(zelv_fw_rtsl PRIVATE $<LINK_ONLY:zelv_fw_fwprog>)

# The whole firmware: the top layer with everything below it; and its layers
# one by one, top down, for a program that puts them all ahead of its other
# libraries on the link line.
add_library(zelv_fw ALIAS zelv_fw_fwprog)
set(ZELV_FW_LIBRARIES zelv_fw_fwprog zelv_fw_nonos zelv_fw_board zelv_fw_rtsl zelv_fw_csl zelv_fw_sys)
