# Build paths that programs and tests have compiled in, and the files one
# configuration takes from the other: set here and nowhere else.
include_guard(GLOBAL)

# The two configurations of this tree (the binaryDir of the presets).
set(ZELV_HOST_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/host)
set(ZELV_TARGET_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/target)

# The host build's programs; the target build takes its packer from there.
set(ZELV_HOST_BIN_DIR ${ZELV_HOST_BUILD_DIR}/bin)
if(NOT CMAKE_CROSSCOMPILING)
  set(ZELV_HOST_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
endif()

# The utility's target image (firmware/target), the emulator runner's default.
set(ZELV_TARGET_IMAGE_DIR ${ZELV_TARGET_BUILD_DIR}/fwprog)
set(ZELV_TARGET_IMAGE ${ZELV_TARGET_IMAGE_DIR}/fwprog.bin)

# The payload packed from FWPROG_MANIFEST (payload.cmake): in the host build
# beside the programs, as the host runner's default; in the target build
# beside the assembly linked into the image.
set(ZELV_PAYLOAD_DIR ${CMAKE_BINARY_DIR}/payload)
if(CMAKE_CROSSCOMPILING)
  set(ZELV_PAYLOAD_FILE ${ZELV_PAYLOAD_DIR}/fwprog.fwp)
else()
  set(ZELV_PAYLOAD_FILE ${ZELV_HOST_BIN_DIR}/fwprog.fwp)
endif()
