# The converters' hot path: building DiSP hit messages and handing them to the block writer.
if(benchmark_FOUND AND TARGET ae_converters)
    add_executable(bench_convert ${CMAKE_CURRENT_LIST_DIR}/ConvertBench.cpp)
    target_link_libraries(bench_convert PRIVATE ae_converters benchmark::benchmark ae_warnings)
endif()
