# The payload library is linked into the whole-run tests.
target_link_libraries(zelv_tests PRIVATE zelv_payload)
add_dependencies(zelv_tests fwprog_payload)

# The host runner from the command line: exit statuses, record, summary, and
# that bad options leave the flash file untouched.
add_test(NAME fwprog-host.cli
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fwprog_host_cli.sh $<TARGET_FILE:fwprog-host> $<TARGET_FILE:fwpack>)
set_tests_properties(fwprog-host.cli PROPERTIES LABELS tools TIMEOUT 300)
