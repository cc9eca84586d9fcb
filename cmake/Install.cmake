# What `cmake --install` (and the .deb made from it) puts where, under the
# usual directory variables. Nothing installed depends on the prefix: the
# programs find what they need relative to their own folder, so one build can
# be installed anywhere.
include(GNUInstallDirs)

set(zv_programs ZorvelW KelpaW TovinW)
set(ZorvelW_summary "make one diff file from an old and a new version folder")
set(KelpaW_summary "apply a diff file to a folder as one transaction")
set(TovinW_summary "store a checksum image of a folder and list what changed since")
set(ZorvelW_summary_ru "создать один файл обновления из старой и новой версии папки")
set(KelpaW_summary_ru "применить файл обновления к папке как одно целое")
set(TovinW_summary_ru "сохранить контрольный образ папки и показать, что изменилось с тех пор")

# ZorvelW copies the self-extracting module (KelpaW.sfx, a static, stripped
# KelpaW of its own) from its own folder and accepts it only when its CRC-32 is
# the one built into it, so the module is installed byte for byte as built: as
# a file, which `cmake --install --strip` and the packaging leave alone. The
# programs themselves may be stripped like any other.
set(zv_sfx_module KelpaWSfx)

find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "Python 3 was not found, so the manual pages and the bash completions "
                  "are not made (scripts/install-deps.sh installs it).")
endif()

# The manual pages (English and Russian) and the bash completion of one
# program, made from what the built program prints for --help, so that none
# of them can drift from it.
function(zv_help_pages program)
  set(script ${PROJECT_SOURCE_DIR}/scripts/help_pages.py)
  set(man_root ${CMAKE_BINARY_DIR}/share/man)
  set(man ${man_root}/man1/${program}.1)
  set(man_ru ${man_root}/ru/man1/${program}.1)
  set(completion ${CMAKE_BINARY_DIR}/share/bash-completion/completions/${program})
  list(REMOVE_ITEM ARGN ${program})
  string(REPLACE ";" "," see_also "${ARGN}")
  set(make_page Python3::Interpreter ${script} man --name ${program}
                --version ${PROJECT_VERSION} --see-also "${see_also}")
  add_custom_command(
    OUTPUT ${man} ${man_ru} ${completion}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man_root}/man1 ${man_root}/ru/man1
            ${CMAKE_BINARY_DIR}/share/bash-completion/completions
    COMMAND ${make_page} --summary ${${program}_summary} --output ${man}
            -- $<TARGET_FILE:${program}> --help
    COMMAND ${make_page} --language ru --summary ${${program}_summary_ru} --output ${man_ru}
            -- $<TARGET_FILE:${program}> --help
    COMMAND Python3::Interpreter ${script} bash-completion --name ${program}
            --output ${completion} -- $<TARGET_FILE:${program}> --help
    DEPENDS ${program} ${script}
    COMMENT "Making the manual pages and the bash completion of ${program} from its help"
    VERBATIM)
  add_custom_target(${program}_help_pages ALL DEPENDS ${man} ${man_ru} ${completion})
  install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${man_ru} DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
  install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endfunction()

set(zv_built_programs)
foreach(program IN LISTS zv_programs)
  if(TARGET ${program})
    list(APPEND zv_built_programs ${program})
  endif()
endforeach()

if(TARGET ${zv_sfx_module})
  install(PROGRAMS $<TARGET_FILE:${zv_sfx_module}> DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# Each program's window is a program of its own (the console programs stay free
# of Qt), found beside them; the desktop starts the windows directly.
foreach(window_program KelpaWDialog ZorvelWDialog TovinWDialog)
  if(TARGET ${window_program})
    install(TARGETS ${window_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
foreach(program IN LISTS zv_built_programs)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(Python3_Interpreter_FOUND)
    zv_help_pages(${program} ${zv_built_programs})
  endif()
endforeach()

# The help pages the dialogs open: found at <program folder>/../share/zorvel/help.
if(EXISTS ${PROJECT_SOURCE_DIR}/help)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zorvel/help)
endif()

# The desktop's view of the programs: menu entries, the file types of diffs and
# checksum images (opening a diff starts the patcher on it) and the icons.
# Only the dialogs make sense there.
set(zv_share ${PROJECT_SOURCE_DIR}/share)
if(ZV_DIALOGS)
  install(DIRECTORY ${zv_share}/applications/ DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # Icons by theme folder as they stand, or loose: a scalable one into the
  # default theme, a bitmap among the pixmaps. A desktop entry names its icon
  # by the file name without the extension.
  if(EXISTS ${zv_share}/icons/hicolor)
    install(DIRECTORY ${zv_share}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  endif()
  file(GLOB zv_scalable_icons ${zv_share}/icons/*.svg)
  file(GLOB zv_bitmap_icons ${zv_share}/icons/*.png)
  install(FILES ${zv_scalable_icons}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${zv_bitmap_icons} DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)
endif()
install(FILES ${zv_share}/mime/packages/zorvel.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# A direct install (not into a staging folder) tells the desktop at once; the
# Debian package gets the same from the triggers of the MIME and desktop tools.
install(CODE "set(zv_datadir \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    foreach(tool_and_folder update-mime-database:mime update-desktop-database:applications)
      string(REPLACE ":" ";" pair ${tool_and_folder})
      list(GET pair 0 tool)
      list(GET pair 1 folder)
      find_program(zv_tool ${tool})
      set(path "${CMAKE_INSTALL_PREFIX}/${zv_datadir}/${folder}")
      if(zv_tool AND EXISTS "${path}")
        execute_process(COMMAND ${zv_tool} "${path}")
      endif()
      unset(zv_tool CACHE)
    endforeach()
  endif()
]])

include(cmake/Package.cmake)
