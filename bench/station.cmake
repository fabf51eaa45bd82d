# The station log's section fetch beside parsing the same reply text alone.
if(TARGET kz_station AND TARGET kz_peer)
  add_executable(bench_station ${CMAKE_CURRENT_LIST_DIR}/station_bench.cpp)
  target_link_libraries(bench_station PRIVATE kz_station kz_peer kz_test_env)
endif()
