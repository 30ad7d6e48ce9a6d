# `cmake --install` lays the program out as a Linux desktop expects: programs in bin, the platform
# library and the plug-ins in a private library folder, the seed files and the machine-wide class
# registry in the data folder, the desktop entry and its icon where desktops look. Every path
# between the installed parts is relative, so a staging folder (DESTDIR) or another prefix works.
include(GNUInstallDirs)

set(ARDOVAN_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/ardovan)
set(ARDOVAN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/ardovan)

file(RELATIVE_PATH bin_to_private ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/ardovan)
# The host names its installed path in the desktop session's autostart entry.
target_compile_definitions(ardovan_platform PRIVATE
    ARDOVAN_INSTALL_BINDIR="${CMAKE_INSTALL_FULL_BINDIR}")

set_target_properties(ardovan regsvr uninstrunner ardovan-map PROPERTIES
    INSTALL_RPATH "$ORIGIN/${bin_to_private}")
set_target_properties(telvora PROPERTIES INSTALL_RPATH "$ORIGIN")

# ardovan-map, the map page's window, is started by the host from its own folder.
install(TARGETS ardovan regsvr uninstrunner ardovan-map RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The map's browser (Qt WebEngine) runs each page in Qt's helper program QtWebEngineProcess,
# which ardovan-map finds in Qt's own folder (Debian: libqt6webenginecore6-bin, with
# libqt6webenginewidgets6). Nothing links the helper, so only this check sees it missing before
# the map is opened.
set(ARDOVAN_WEBENGINE_PROCESS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS}/QtWebEngineProcess)
if(NOT EXISTS ${ARDOVAN_WEBENGINE_PROCESS})
    message(WARNING "${ARDOVAN_WEBENGINE_PROCESS} is missing: the map page will show nothing "
                    "(install libqt6webenginecore6-bin)")
endif()
install(TARGETS ardovan_platform telvora
    LIBRARY DESTINATION ${ARDOVAN_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# What the host copies into a fresh program folder, laid out as in the folder itself.
install(FILES resources/plugin.lst resources/defaults.ini resources/accesspoints.lst
    DESTINATION ${ARDOVAN_INSTALL_DATADIR}/seed)
install(DIRECTORY resources/Sounds/ DESTINATION ${ARDOVAN_INSTALL_DATADIR}/seed/Resources/Sounds)

# The machine-wide class registry: every class the messenger's metadata lists, pointing at the
# installed library by a path relative to the registry's own folder.
set(telvora_meta_file ${CMAKE_SOURCE_DIR}/messenger/plugin/Telvora.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${telvora_meta_file})
file(READ ${telvora_meta_file} telvora_meta)
file(RELATIVE_PATH data_to_telvora ${CMAKE_INSTALL_FULL_DATADIR}/ardovan
     ${CMAKE_INSTALL_FULL_LIBDIR}/ardovan/Telvora.so)
string(JSON class_count LENGTH "${telvora_meta}" classes)
set(machine_classes "{}")
math(EXPR last_class "${class_count} - 1")
foreach(i RANGE ${last_class})
    string(JSON prog_id GET "${telvora_meta}" classes ${i} progId)
    string(TOLOWER "${prog_id}" key)
    string(JSON machine_classes SET "${machine_classes}" "${key}"
           "{\"progId\": \"${prog_id}\", \"library\": \"${data_to_telvora}\"}")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/install/classes.json
     CONTENT "{\"classes\": ${machine_classes}}\n" @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/classes.json DESTINATION ${ARDOVAN_INSTALL_DATADIR})

install(FILES resources/desktop/ardovan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/desktop/ardovan.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
