# The emulator suites run inside zelv_tests: they need the emulator core, and
# the test program's calls built for the host to compare against. The target
# images come from the target build (build/target, built before the tests in
# CI); the suites that need them skip when they are absent.
target_link_libraries(zelv_tests PRIVATE fwprogemu)
target_sources(zelv_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/target/ZelvTestProgBody.cpp)
target_include_directories(zelv_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/target)

# The packer: its library in the unit tests (tests/tools/fwpack_test.cpp), the
# command from the command line.
target_link_libraries(zelv_tests PRIVATE zelv_payload)
add_test(NAME fwpack.cli
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fwpack_cli.sh $<TARGET_FILE:fwpack> ${CMAKE_SOURCE_DIR}/payload/reference.json)
set_tests_properties(fwpack.cli PROPERTIES LABELS tools)

# The flash checker's library (tests/tools/fwcheck_test.cpp).
target_link_libraries(zelv_tests PRIVATE fwcheck_core)
if(TARGET fwcheck)
  add_test(NAME fwcheck.cli COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fwcheck_cli.sh $<TARGET_FILE:fwcheck>)
  set_tests_properties(fwcheck.cli PROPERTIES LABELS tools)
endif()

# Statistics of both runners on the reference job (skipped without the target image).
add_test(NAME runner.stats.cli
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/runner_stats_cli.sh $<TARGET_FILE:fwprog-host> $<TARGET_FILE:fwprog-emu>
          ${ZELV_TARGET_IMAGE})
set_tests_properties(runner.stats.cli PROPERTIES LABELS tools TIMEOUT 300 SKIP_RETURN_CODE 77)

# The campaign's scenarios handed to the runner's option parser
# (tests/tools/campaign_scenario_test.cpp).
target_link_libraries(zelv_tests PRIVATE zelv_campaign_scenario)

# The fault campaign: its judgement from the command line with stand-in
# runners, and a bounded seeded run of the real flow, which must find no
# failure at all.
if(TARGET campaign)
  add_test(NAME campaign.cli
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/campaign_cli.sh $<TARGET_FILE:campaign> $<TARGET_FILE:fwprog-host>)
  set_tests_properties(campaign.cli PROPERTIES LABELS tools TIMEOUT 120)
  add_test(NAME campaign.bounded
    COMMAND campaign --seed 1 --scenarios 200 --jobs 8)
  set_tests_properties(campaign.bounded PROPERTIES LABELS campaign TIMEOUT 240)
endif()

# Files and command lines of every host program: aliasing, whole outputs,
# write errors, directories, the flash file's lock and how it is made,
# signals, numbers, the campaign's environment problems, the main job's own
# options (the emulator's image cases skip without the target image).
if(TARGET campaign AND TARGET fwcheck)
  add_test(NAME files.cli
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/files_cli.sh $<TARGET_FILE:fwprog-host> $<TARGET_FILE:fwprog-emu>
            $<TARGET_FILE:fwpack> $<TARGET_FILE:fwcheck> $<TARGET_FILE:campaign> $<TARGET_FILE:bench-loop>
            ${CMAKE_SOURCE_DIR}/payload/reference.json ${ZELV_TARGET_IMAGE}
            ${CMAKE_SOURCE_DIR})
  set_tests_properties(files.cli PROPERTIES LABELS tools TIMEOUT 300)
endif()
