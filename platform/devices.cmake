# The real devices: serial line, clock, printer, speaker, files, processes,
# and the machine that bundles them with the terminal for a program's main().
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/serial.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/system_clock.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/printer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/speaker.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/files.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/file_lock.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/process.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/real_machine.cpp
)
