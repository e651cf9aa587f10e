# varnok_module(<name> [FOLDER <folder>] [SOURCES <file>...] [DEPENDS <module>...]
#               [QT <component>...] [LIBS <target>...] [PRIVATE_LIBS <target>...])
# Builds src/<folder>/*.cpp (or the SOURCES given) into the static library
# varnok_<name>. DEPENDS names the folders below it that it uses, in the order
# of the top-level folder list; a name that is no folder of the program fails
# the configure step. QT names the Qt components its headers and code use.
function(varnok_module name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;DEPENDS;QT;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${name})
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/src/${ARG_FOLDER}/*.cpp ${CMAKE_SOURCE_DIR}/src/${ARG_FOLDER}/*.h)
  endif()
  if(NOT sources MATCHES "\\.cpp")
    return() # a folder whose first type has not landed yet
  endif()
  add_library(varnok_${name} STATIC ${sources})
  target_include_directories(varnok_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  # A folder's sources share most of their Qt and standard headers: compiled
  # in batches they are parsed once per batch instead of once per file, which
  # is most of a clean build's time. Helpers in anonymous namespaces and file
  # statics therefore need names unique within their folder; two that clash
  # stop the build with a redefinition error naming both files.
  set_target_properties(varnok_${name} PROPERTIES AUTOMOC ON
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # A batch reads as one file to the compiler: a type in an anonymous
  # namespace would otherwise be warned about as if it sat in a header.
  target_compile_options(varnok_${name} PRIVATE -Wno-subobject-linkage)
  target_link_libraries(varnok_${name} PUBLIC varnok_common)
  foreach(dep IN LISTS ARG_DEPENDS)
    if(TARGET varnok_${dep})
      target_link_libraries(varnok_${name} PUBLIC varnok_${dep})
    elseif(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${dep})
      message(FATAL_ERROR "varnok_${name} depends on '${dep}': no such folder of the program")
    endif() # a folder that exists but holds no code yet adds nothing
  endforeach()
  foreach(component IN LISTS ARG_QT)
    target_link_libraries(varnok_${name} PUBLIC Qt6::${component})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(varnok_${name} PUBLIC ${ARG_LIBS})
  endif()
  if(ARG_PRIVATE_LIBS)
    target_link_libraries(varnok_${name} PRIVATE ${ARG_PRIVATE_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VARNOK_MODULES varnok_${name})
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
  # Test sources are mostly Qt and GoogleTest headers: compiling them in
  # batches parses those once per batch instead of once per file, which is
  # most of a clean build's time. Helpers in anonymous namespaces therefore
  # need names unique within their folder.
  set_target_properties(test_${folder} PROPERTIES AUTOMOC ON
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # A batch reads as one file to the compiler: a fixture type in an anonymous
  # namespace would otherwise be warned about as if it sat in a header.
  target_compile_options(test_${folder} PRIVATE -Wno-subobject-linkage)
  target_link_libraries(test_${folder} PRIVATE varnok_${folder} ${ARG_LIBS})
  add_test(NAME ${folder} COMMAND test_${folder} --gtest_brief=1)
  set_tests_properties(${folder} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VARNOK_TEST=1;VARNOK_SOURCE_DIR=${CMAKE_SOURCE_DIR};VARNOK_BUILD_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 900)
endfunction()
