# The payload library is linked into the unit tests (tests/tools/fwpack_test.cpp
# and the whole-run tests); fwpack itself is driven from the command line.
target_link_libraries(zelv_tests PRIVATE zelv_payload)
add_dependencies(zelv_tests fwprog_payload)

add_test(NAME fwpack.cli
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/fwpack_cli.sh $<TARGET_FILE:fwpack> ${CMAKE_SOURCE_DIR}/payload/reference.json)
set_tests_properties(fwpack.cli PROPERTIES LABELS tools)

# The host runner from the command line: exit statuses, record, summary, and
# that bad options leave the flash file untouched.
add_test(NAME fwprog-host.cli
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fwprog_host_cli.sh $<TARGET_FILE:fwprog-host> $<TARGET_FILE:fwpack> ${ZELV_REFERENCE_RECORD})
set_tests_properties(fwprog-host.cli PROPERTIES LABELS tools TIMEOUT 300)
