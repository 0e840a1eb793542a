# The virtual scale: the cost of a close as connections pile up.
qz_add_bench(bench_simbal ${CMAKE_CURRENT_LIST_DIR}/bench_simbal.cpp simbalcore)
