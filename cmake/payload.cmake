# The utility's payload: the images named by FWPROG_MANIFEST, packed by fwpack.
#
# Host build:   the payload file the host runner loads by default
#               (ZELV_PAYLOAD_FILE of paths.cmake; target fwprog_payload).
# Target build: the same payload file and an assembly file that holds the
#               blobs in .fwdata with their begin/end symbols and the 18
#               link-time words. The assembly is compiled into the flow's
#               library (zelv_fw_fwprog), so any image whose code reads the
#               words links the payload with it. fwpack comes from the host
#               build (FWPACK_EXECUTABLE).
include_guard(GLOBAL)

set(ZELV_PAYLOAD_ASM ${ZELV_PAYLOAD_DIR}/fwprog_payload.S)

if(NOT EXISTS ${FWPROG_MANIFEST})
  message(FATAL_ERROR "FWPROG_MANIFEST: no manifest at ${FWPROG_MANIFEST}")
endif()

if(CMAKE_CROSSCOMPILING)
  set(FWPACK_EXECUTABLE "${ZELV_HOST_BIN_DIR}/fwpack" CACHE FILEPATH
      "The image packer of the host build")
  if(NOT EXISTS ${FWPACK_EXECUTABLE})
    message(FATAL_ERROR "fwpack not found at ${FWPACK_EXECUTABLE}: build the host configuration first "
      "(cmake --preset host && cmake --build --preset host --target fwpack) or set -DFWPACK_EXECUTABLE=...")
  endif()
  set(_fwpack ${FWPACK_EXECUTABLE})
  set(_fwpack_dep ${FWPACK_EXECUTABLE})
else()
  set(_fwpack $<TARGET_FILE:fwpack>)
  set(_fwpack_dep fwpack)
endif()

file(MAKE_DIRECTORY ${ZELV_PAYLOAD_DIR})
add_custom_command(
  OUTPUT ${ZELV_PAYLOAD_FILE} ${ZELV_PAYLOAD_ASM}
  COMMAND ${_fwpack} ${FWPROG_MANIFEST} --payload ${ZELV_PAYLOAD_FILE} --asm ${ZELV_PAYLOAD_ASM}
          --depfile ${ZELV_PAYLOAD_DIR}/fwprog_payload.d
  DEPENDS ${FWPROG_MANIFEST} ${_fwpack_dep}
  DEPFILE ${ZELV_PAYLOAD_DIR}/fwprog_payload.d
  COMMENT "Packing the payload from ${FWPROG_MANIFEST}"
  VERBATIM)
add_custom_target(fwprog_payload ALL DEPENDS ${ZELV_PAYLOAD_FILE} ${ZELV_PAYLOAD_ASM})

if(CMAKE_CROSSCOMPILING)
  target_sources(zelv_fw_fwprog PRIVATE ${ZELV_PAYLOAD_ASM})
  add_dependencies(zelv_fw_fwprog fwprog_payload)
endif()
