# The filter's near-limit reference loop; bench/filter.sh times it against `lumetra filter`.
add_executable(bench_filter ${CMAKE_CURRENT_LIST_DIR}/FilterBench.cpp)
target_link_libraries(bench_filter PRIVATE ae_base ae_datafiles ae_warnings)
