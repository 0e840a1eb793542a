# Reception: parsing and storing the answers of 2,000 PLUs (44,000 answers)
# without the network, and the same through the item procedure offline.
qz_add_bench(bench_frx ${CMAKE_CURRENT_LIST_DIR}/bench_frx.cpp qzlinktestsupport)
