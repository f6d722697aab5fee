# Warnings are errors in our own code.
set(ORDELLA_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)

# ordella_add_library(<name> [LIBS ...])
# Builds every .cpp/.h below the calling folder into a static library <name>.
# Subfolders are included; each subsystem's CMakeLists.txt lists only its dependencies.
function(ordella_add_library name)
    cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${ex}")
    endforeach()
    list(FILTER sources INCLUDE REGEX "\\.(cpp|h|qrc)$")
    # A subfolder with a CMakeLists.txt of its own builds its own library.
    file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(n IN LISTS nested)
        get_filename_component(dir ${n} DIRECTORY)
        list(FILTER sources EXCLUDE REGEX "^${dir}/")
    endforeach()
    set(cpp ${sources})
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    if(NOT cpp)
        # A subsystem with no code yet: headers only.
        add_library(${name} INTERFACE ${sources})
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_compile_options(${name} PRIVATE ${ORDELLA_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# ordella_add_test(<subsystem folder under tests/> LIBS ...)
# One test executable per folder, from every *.cpp directly in tests/<folder>.
function(ordella_add_test folder)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
    string(REPLACE "/" "_" tname "${folder}")
    set(exe ordella_${tname}_tests)
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
    if(NOT sources)
        return()
    endif()
    add_executable(${exe} ${sources})
    target_compile_options(${exe} PRIVATE ${ORDELLA_WARNINGS})
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} ordella_test_support GTest::gtest GTest::gmock)
    add_test(NAME ${tname} COMMAND ${exe})
    set_tests_properties(${tname} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORDELLA_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORDELLA_BUILD_DIR=${PROJECT_BINARY_DIR}"
        LABELS "unit;${ARG_LABELS}" TIMEOUT 600)
endfunction()
