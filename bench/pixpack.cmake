# Converter benchmarks: in-process conversion speeds. The whole-process
# comparison with ImageMagick is bench/pixpack_vs_convert.sh.
qz_add_bench(pixpack_bench ${CMAKE_CURRENT_LIST_DIR}/bench_pixpack.cpp pixpackcore)
set_target_properties(pixpack_bench PROPERTIES AUTOMOC OFF)
