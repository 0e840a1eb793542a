# Reception: parsing and storing the answers of 2,000 PLUs (44,000 answers)
# without the network, and the same through the item procedure offline.
if(TARGET qzlink AND TARGET qztestsupport)
  qz_add_bench(bench_frx ${CMAKE_CURRENT_LIST_DIR}/bench_frx.cpp qzlink qztestsupport)
  target_sources(bench_frx PRIVATE ${CMAKE_SOURCE_DIR}/tests/link/helper_archivio.cpp)
  target_include_directories(bench_frx PRIVATE ${CMAKE_SOURCE_DIR}/tests/link ${CMAKE_SOURCE_DIR}/tests/support)
endif()
