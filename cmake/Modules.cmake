# varnok_module(<folder> [DEPENDS <folder>...] [LIBS <target>...])
# Builds src/<folder>/*.cpp into the static library varnok_<folder>.
function(varnok_module folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  # The program's entry is built into the executable, not the library.
  list(FILTER sources EXCLUDE REGEX "/src/main/main\\.cpp$")
  if(NOT sources MATCHES "\\.cpp")
    return() # a folder whose first type has not landed yet
  endif()
  add_library(varnok_${folder} STATIC ${sources})
  target_include_directories(varnok_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set_target_properties(varnok_${folder} PROPERTIES AUTOMOC ON)
  target_link_libraries(varnok_${folder} PUBLIC varnok_common)
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(varnok_${folder} PUBLIC $<TARGET_NAME_IF_EXISTS:varnok_${dep}>)
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(varnok_${folder} PUBLIC ${ARG_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VARNOK_MODULES varnok_${folder})
endfunction()

# varnok_test(<folder> [LIBS <target>...])
# Builds tests/<folder>/*.cpp into one GoogleTest executable run by CTest.
function(varnok_test folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${folder} ${sources})
  set_target_properties(test_${folder} PROPERTIES AUTOMOC ON)
  target_link_libraries(test_${folder} PRIVATE varnok_testsupport varnok_${folder} ${ARG_LIBS})
  add_test(NAME ${folder} COMMAND test_${folder} --gtest_brief=1)
  set_tests_properties(${folder} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VARNOK_TEST=1;VARNOK_SOURCE_DIR=${CMAKE_SOURCE_DIR};VARNOK_BUILD_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 900)
endfunction()
