# Start-up of the shell: in-process (start-up sequence to the login window
# shown) and whole process (qz started until its login window is shown).
qz_add_bench(bench_shell ${CMAKE_CURRENT_LIST_DIR}/bench_shell.cpp qzshell Qt6::Test)
target_compile_definitions(bench_shell PRIVATE QZ_BIN_DIR_BUILD="${QZ_BIN_DIR}")
add_dependencies(bench_shell qz)
