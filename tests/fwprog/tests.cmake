# The payload library is linked into the whole-run tests.
target_link_libraries(zelv_tests PRIVATE zelv_payload)
add_dependencies(zelv_tests fwprog_payload)

# The host runner from the command line: exit statuses, record, summary, and
# that bad options leave the flash file untouched.
add_test(NAME fwprog-host.cli
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fwprog_host_cli.sh $<TARGET_FILE:fwprog-host> $<TARGET_FILE:fwpack> ${ZELV_REFERENCE_RECORD})
set_tests_properties(fwprog-host.cli PROPERTIES LABELS tools TIMEOUT 300)

# Whole runs on a test board whose Linux kernel partition has room: its own
# partition sizes, an object linked ahead of the firmware's libraries, take
# the place of the board's table (the board library's member that holds it
# is then never linked).
add_library(zelv_test_board_linux OBJECT ${CMAKE_CURRENT_LIST_DIR}/linux_board/LinuxBoardPartition.cpp)
target_link_libraries(zelv_test_board_linux PRIVATE zelv_fw_board zelv_warnings)
target_compile_options(zelv_test_board_linux PRIVATE -funsigned-char)
add_executable(zelv_tests_linux_board ${CMAKE_CURRENT_LIST_DIR}/linux_board/linux_kernel_run_test.cpp)
target_compile_options(zelv_tests_linux_board PRIVATE -funsigned-char)
target_link_libraries(zelv_tests_linux_board PRIVATE zelv_test_board_linux zelv_test_support zelv_rig zelv_fw zelv_platform
  zelv_payload GTest::gtest GTest::gtest_main zelv_warnings)
set_property(TARGET zelv_tests_linux_board APPEND PROPERTY LINK_DEPENDS ${ZELV_RIG_LINK_SCRIPT})
add_dependencies(zelv_tests_linux_board fwprog_payload)
gtest_discover_tests(zelv_tests_linux_board DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
