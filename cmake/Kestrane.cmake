# Helpers shared by every folder's CMakeLists.txt.

# kz_add_test(<name> SOURCES ... LIBS ... [GUI])
# One test executable per folder. GUI makes a QApplication for widget tests.
# Cases are discovered when ctest runs, so discovery sees the test environment.
function(kz_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE kz_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE kz_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endfunction()
