# Installs the build into a fresh prefix and checks the layout an operator's
# machine gets: the console and its tools in bin, the sample data in
# share/quvan-console, a valid desktop entry and the icon.
#   -DBUILD_DIR=<build folder> -DPREFIX=<scratch folder> [-DVALIDATE=<desktop-file-validate>]
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path
    bin/quvan-console bin/quvan-headset-sim bin/quvan-bridge-sim bin/quvan-map-inspect
    share/quvan-console/MapData/sample.map share/quvan-console/MapData/sample_venue.obj
    share/quvan-console/ContentConfig/DemoQuest.json
    share/applications/quvan-console.desktop
    share/icons/hicolor/128x128/apps/quvan-console.png)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
file(READ ${PREFIX}/share/applications/quvan-console.desktop entry)
foreach(line "Name=LBE Developer Broadcast Simulator" "Name[zh_CN]=QUVAN播控模拟器" "Exec=quvan-console"
             "Icon=quvan-console")
  string(FIND "${entry}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks '${line}'")
  endif()
endforeach()
if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${PREFIX}/share/applications/quvan-console.desktop RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate rejected the desktop entry")
  endif()
endif()
