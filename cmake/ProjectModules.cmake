# Sources are collected by folder so that adding a file never means editing a list.
# ardovan_collect_sources(<var> <dir> [EXCLUDE <regex>...])
function(ardovan_collect_sources out dir)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
        ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER found EXCLUDE REGEX "${pattern}")
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# A header added to a folder after the first build must still be seen by moc. CMake's moc step
# does not notice new files by itself, so when the collected file list changes we drop its
# stamp and it runs again.
function(ardovan_moc_follows target)
    get_target_property(sources ${target} SOURCES)
    string(SHA1 digest "${sources}")
    set(stamp_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha1)
    set(previous "")
    if(EXISTS ${stamp_file})
        file(READ ${stamp_file} previous)
    endif()
    if(NOT previous STREQUAL digest)
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
        file(WRITE ${stamp_file} "${digest}")
    endif()
endfunction()
