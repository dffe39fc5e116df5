if(TARGET ae_veltan_window)
    add_executable(bench_veltan ${CMAKE_CURRENT_LIST_DIR}/VeltanBench.cpp)
    target_link_libraries(bench_veltan PRIVATE ae_veltan_window ae_warnings)
endif()
