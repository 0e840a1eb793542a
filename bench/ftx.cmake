# The transmit window: building the queue for 2,000 PLUs, and a run of 1,000
# messages to a scale that answers at once against 1,000 times the 50 ms pause,
# and a send of 1,150 changed PLUs (2,300 messages) against the same pauses.
qz_add_bench(bench_ftx ${CMAKE_CURRENT_LIST_DIR}/bench_ftx.cpp qzlinkui qzlinktestsupport)
