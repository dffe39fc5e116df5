add_executable(bench_stats ${CMAKE_CURRENT_LIST_DIR}/StatsBench.cpp)
target_link_libraries(bench_stats PRIVATE ae_evaluation ae_datafiles ae_warnings)
