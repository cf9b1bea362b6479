# Compiling a target's files in batches: a generated file includes twelve of them at a time, so that
# Qt's and gtest's inline code is compiled once per batch instead of once per file, which takes about a
# third off a clean build (twelve rather than six took another tenth off its CPU time). CMake's own
# unity build includes the files by absolute path, so each clone of the project compiles different
# text and misses the compiler cache; these batches name the files relative to the source folder, and
# a second clone builds them from the cache.
# LUMVARD_UNITY=OFF compiles file by file (quicker after editing one file, and it shows a file that
# forgot an include).
option(LUMVARD_UNITY "Compile the sources of each target in batches" ON)
set(LUMVARD_BATCH_SIZE 12)

# lumvard_batches(target): the target's .cpp files in batches. A file with compile settings of its own
# stays alone.
function(lumvard_batches target)
  if(NOT LUMVARD_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
  set(text "")
  set(count 0)
  set(index 0)
  set(batches "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    if(definitions OR options)
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE absolute)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${absolute}" NORMALIZE inside)
    if(NOT inside)
      continue()
    endif()
    cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    string(APPEND text "#include \"${relative}\"\n")
    set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR count "${count} + 1")
    if(count EQUAL LUMVARD_BATCH_SIZE)
      file(CONFIGURE OUTPUT ${folder}/batch_${index}.cpp CONTENT "${text}" @ONLY)
      list(APPEND batches ${folder}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(text "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT ${folder}/batch_${index}.cpp CONTENT "${text}" @ONLY)
    list(APPEND batches ${folder}/batch_${index}.cpp)
  endif()
  target_sources(${target} PRIVATE ${batches})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
