# Most of what a file of ours costs to compile is Qt's headers (and GoogleTest's in the tests).
# They are compiled once ahead, in one precompiled header for the libraries and one for the
# tests, and every target with matching flags reuses that one. gcc takes a precompiled header
# only when each macro defined at its making is also defined where it is used, so each header is
# made by a small target of its own that has no definitions beyond those its users share.
# -DARDOVAN_PCH=OFF builds without them: a file that leans on the header for an include it
# lacks shows up there.
option(ARDOVAN_PCH "Precompile the Qt and GoogleTest headers" ON)

set(ARDOVAN_PCH_HEADERS
    <algorithm> <functional> <memory> <optional> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject>
    <QPointer> <QRegularExpression> <QSaveFile> <QSet> <QString> <QStringList> <QTimer>
    <QUrl> <QVariant>
    <QGuiApplication> <QIcon> <QMouseEvent> <QPainter> <QPixmap> <QScreen> <QTextDocument>
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QHBoxLayout> <QHeaderView> <QLabel>
    <QLineEdit> <QMenu> <QPushButton> <QTreeWidget> <QVBoxLayout> <QWidget>
    <QHostAddress> <QTcpServer> <QTcpSocket>)

set(ARDOVAN_TEST_PCH_HEADERS ${ARDOVAN_PCH_HEADERS}
    <gtest/gtest.h> <QProcess> <QSignalSpy> <QTemporaryDir> <QTest>)

# ardovan_pch_maker(<name> <headers-variable> <libraries>...): the target that makes the header.
function(ardovan_pch_maker name headers)
    if(NOT ARDOVAN_PCH)
        return()
    endif()
    set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    file(CONFIGURE OUTPUT ${anchor} CONTENT "// Only here to give ${name} a source.\n")
    add_library(${name} OBJECT ${anchor})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_precompile_headers(${name} PRIVATE ${${headers}})
endfunction()

# ardovan_use_pch(<maker> <target>...)
function(ardovan_use_pch maker)
    if(NOT ARDOVAN_PCH)
        return()
    endif()
    foreach(target IN LISTS ARGN)
        target_precompile_headers(${target} REUSE_FROM ${maker})
    endforeach()
endfunction()

# ccache keeps the results of files built with a precompiled header only when it is told that
# the header's macros and time stamps are no concern of its own (it hashes the header itself).
if(ARDOVAN_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    find_program(ARDOVAN_ENV_COMMAND env REQUIRED)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ARDOVAN_ENV_COMMAND}
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

ardovan_pch_maker(ardovan_pch ARDOVAN_PCH_HEADERS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
