# Database creation and opening, and the clearing of the PLUs' changed flags.
qz_add_bench(bench_database ${CMAKE_CURRENT_SOURCE_DIR}/bench_database.cpp qzstore)
