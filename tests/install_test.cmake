# Installs the build into a fresh prefix and checks what lands there.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P install_test.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/pchdupes bin/pchdupes-gui share/icons/hicolor/64x64/apps/pchdupes.png
             share/applications/pchdupes.desktop)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/pchdupes.desktop" entry)
foreach(line "Exec=${PREFIX}/bin/pchdupes-gui" "Icon=${PREFIX}/share/icons/hicolor/64x64/apps/pchdupes.png"
             "Categories=AudioVideo;Audio;Utility;" "Name=pchdupes" "Comment=")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}:\n${entry}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
