# The two PLU imports, each with a file of 2,000 articles.
qz_add_bench(bench_plu_import ${CMAKE_CURRENT_LIST_DIR}/bench_plu_import.cpp qzplu qzshell)
