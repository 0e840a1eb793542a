# Report printer and PLU export.
qz_add_bench(bench_reports ${CMAKE_CURRENT_LIST_DIR}/bench_reports.cpp qzshell)
