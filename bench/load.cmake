add_executable(bench_load ${CMAKE_CURRENT_LIST_DIR}/LoadBench.cpp)
target_link_libraries(bench_load PRIVATE ae_datafiles ae_warnings)
