# Installs the build into a fresh prefix and checks what lands there.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P install_test.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/pchdupes bin/pchdupes-gui share/icons/hicolor/64x64/apps/pchdupes.png
             share/applications/pchdupes.desktop share/doc/pchdupes/LICENSE)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The licence as it stands in the project, not an empty or stale copy.
file(READ "${PREFIX}/share/doc/pchdupes/LICENSE" installed_licence)
file(READ "${CMAKE_CURRENT_LIST_DIR}/../LICENSE" source_licence)
if(NOT installed_licence STREQUAL source_licence)
  message(FATAL_ERROR "the installed LICENSE differs from the project's")
endif()
file(READ "${PREFIX}/share/applications/pchdupes.desktop" entry)
foreach(line "Exec=${PREFIX}/bin/pchdupes-gui" "Icon=${PREFIX}/share/icons/hicolor/64x64/apps/pchdupes.png"
             "Categories=AudioVideo;Audio;Utility;" "Name=pchdupes" "Comment=")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}:\n${entry}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
