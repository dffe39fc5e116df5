# The converters' hot path, and the near-limit copy loop that bench/convert.sh measures them
# against.
if(benchmark_FOUND AND TARGET ae_converters)
    add_executable(bench_convert ${CMAKE_CURRENT_LIST_DIR}/ConvertBench.cpp)
    target_link_libraries(bench_convert PRIVATE ae_converters ae_base benchmark::benchmark ae_warnings)
endif()
