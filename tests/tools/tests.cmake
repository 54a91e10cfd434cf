# The emulator suites run inside zelv_tests: they need the emulator core, and
# the test program's calls built for the host to compare against. The target
# images come from the target build (build/target, built before the tests in
# CI); the suites that need them skip when they are absent.
target_link_libraries(zelv_tests PRIVATE fwprogemu)
target_sources(zelv_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/target/ZelvTestProgBody.cpp)
target_include_directories(zelv_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/target)
target_compile_definitions(zelv_tests PRIVATE ZELV_TARGET_BUILD_DIR="${CMAKE_SOURCE_DIR}/build/target")
target_sources(zelv_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/EmuTestSupport.cpp)
target_include_directories(zelv_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
