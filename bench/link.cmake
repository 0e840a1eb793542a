# The scale link: queue building and a send run against the tests' own scale.
qz_add_bench(bench_link ${CMAKE_CURRENT_SOURCE_DIR}/link_bench.cpp qzlinktestsupport)
