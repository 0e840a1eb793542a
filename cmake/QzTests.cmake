# _qz_add_test_programs(<xwin> <libs...>): one GoogleTest executable per
# test_*.cpp of the calling folder, each run by ctest with the Italian locale.
# Without <xwin> Qt draws offscreen; with it each program runs on a real X
# server of its own (tools/xvfb-run-test.sh) and saves its screenshots under
# the build folder.
function(_qz_add_test_programs xwin)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB _helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/helper_*.cpp)
  set(_env "LANG=it_IT.UTF-8;QZ_BIN_DIR=${QZ_BIN_DIR};QZ_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  foreach(src ${_srcs})
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(target ${folder}_${name})
    add_executable(${target} ${src} ${_helpers})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ARGN} qztestsupport GTest::gtest GTest::gmock)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    if(xwin)
      add_test(NAME ${target} COMMAND ${CMAKE_SOURCE_DIR}/tools/xvfb-run-test.sh $<TARGET_FILE:${target}>)
      set_tests_properties(${target} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;${_env};QZ_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots"
        TIMEOUT 600)
    else()
      add_test(NAME ${target} COMMAND ${target})
      set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${_env}" TIMEOUT 300)
    endif()
  endforeach()
endfunction()

# qz_add_tests(<libs...>): the tests of a folder, drawn offscreen.
function(qz_add_tests)
  _qz_add_test_programs(OFF ${ARGN})
endfunction()

# qz_add_xwin_tests(<libs...>): the tests of a folder, on a real X display.
function(qz_add_xwin_tests)
  _qz_add_test_programs(ON ${ARGN})
endfunction()
