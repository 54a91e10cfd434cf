# The payload library is linked into the unit tests; fwpack itself is driven
# from the command line by fwpack_cli.sh.
target_link_libraries(zelv_tests PRIVATE zelv_payload)
add_dependencies(zelv_tests fwprog_payload)

add_test(NAME fwpack.cli
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fwpack_cli.sh $<TARGET_FILE:fwpack> ${CMAKE_SOURCE_DIR}/payload/reference.json)
set_tests_properties(fwpack.cli PROPERTIES LABELS tools)
