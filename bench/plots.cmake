if(TARGET ae_plots)
    add_executable(bench_plots ${CMAKE_CURRENT_LIST_DIR}/PlotsBench.cpp)
    target_link_libraries(bench_plots PRIVATE ae_plots ae_warnings)
endif()
