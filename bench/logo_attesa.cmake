# The longest freeze of the window thread during a logo send, through the
# logo window and through a transmit run's FTP upload.
qz_add_bench(bench_logo_attesa ${CMAKE_CURRENT_LIST_DIR}/bench_logo_attesa.cpp qzimages qzlinkui qzlinktestsupport)
