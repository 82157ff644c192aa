# Puts what the Windows programs load beside them (bin/, and tests/bin/ for
# the tests): Qt's DLLs, the `windows` platform plugin and the image format
# plugins, and the MinGW runtime. No tool lists these here (windeployqt is
# not built); the list follows the programs' imports.
get_filename_component(orvane_windows_qt "${Qt5Core_DIR}/../../.." ABSOLUTE)
set(orvane_qt_dlls Core Gui Network Qml QmlModels QmlWorkerScript Quick QuickControls2 QuickTemplates2
    SerialPort Widgets Test QuickTest)
set(orvane_runtime_files ${ORVANE_MINGW_RUNTIME_DLLS})
foreach(name ${orvane_qt_dlls})
    list(APPEND orvane_runtime_files ${orvane_windows_qt}/bin/Qt5${name}.dll)
endforeach()

# Qt's own catalogues (the file dialog's and the controls' texts in Chinese)
# are the same files on both systems: Debian's qttranslations5-l10n holds
# them. A qt.conf beside the programs points Qt at them, and at the plugins
# beside the programs, wherever the folder is.
set(orvane_qt_catalogues)
foreach(catalogue qtbase qtdeclarative qtquickcontrols qtquickcontrols2)
    list(APPEND orvane_qt_catalogues /usr/share/qt5/translations/${catalogue}_zh_CN.qm)
endforeach()
set(orvane_windows_qt_conf ${CMAKE_BINARY_DIR}/qt.conf)
file(WRITE ${orvane_windows_qt_conf}.in "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
configure_file(${orvane_windows_qt_conf}.in ${orvane_windows_qt_conf} COPYONLY)

function(orvane_copy_windows_runtime target directory)
    add_custom_target(${target} ALL
        COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}/platforms ${directory}/imageformats
                ${directory}/translations
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${orvane_qt_catalogues} ${directory}/translations
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${orvane_windows_qt_conf} ${directory}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${orvane_runtime_files} ${directory}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${orvane_windows_qt}/plugins/platforms/qwindows.dll
                ${directory}/platforms
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${orvane_windows_qt}/plugins/imageformats ${directory}/imageformats
        COMMENT "Copying Qt and the MinGW runtime beside the programs in ${directory}")
endfunction()
orvane_copy_windows_runtime(orvane_windows_runtime ${CMAKE_BINARY_DIR}/bin)
if(BUILD_TESTING)
    orvane_copy_windows_runtime(orvane_windows_test_runtime ${CMAKE_BINARY_DIR}/tests/bin)
endif()
