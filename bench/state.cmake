parking_bench(bench_state SOURCES state_bench.cpp LIBS state)
# The process that bench/save_kill.sh kills with SIGKILL mid-save.
add_executable(save_kill_writer save_kill_writer.cpp)
target_link_libraries(save_kill_writer PRIVATE state)
parking_warnings(save_kill_writer)
