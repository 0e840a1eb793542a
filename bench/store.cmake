qz_add_bench(bench_db ${CMAKE_CURRENT_LIST_DIR}/bench_db.cpp qzstore)
