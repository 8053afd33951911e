# Compiling sources in batches: each batch is one generated file that includes up to 32 sources of
# one folder, so the headers they share (the protocol's records, the engine's tables, GoogleTest) are
# read and instantiated once per batch instead of once per file. That is most of the build's time:
# batches of 32 took a quarter less compiling than batches of 8, and most folders are one batch.
#
# The batch files name their sources relative to the source folder (found through its include
# path), never by absolute path, so the same commit built in another folder gives the same files
# and the compiler cache hits there too; CMake's own unity build writes absolute paths.
# `-DVELK_BATCHES=OFF` compiles every file on its own, which tells which file a batch's error
# comes from.
option(VELK_BATCHES "Compile each folder's sources in batches of a few files" ON)
set(VELK_BATCH_SIZE 32 CACHE STRING "How many sources of one folder go into one batch")

# velk_batched_sources(<out_var> <target> <sources...> [ALONE <sources...>]
#                      [SIZES <folder> <size>...] [ROOMS <folder>...])
# Sets <out_var> to the sources to compile: the batch files, and the sources left alone (those
# with compile properties of their own, which a batch would not carry). SIZES gives a folder
# (relative to the top, e.g. core/protocol) smaller batches than VELK_BATCH_SIZE: where each file
# is costly on its own, a batch of 32 is one long compile that every change of one of its files
# waits for, and that no other core can share. ROOMS names folders divided into rooms for their
# readers (core/value/text/, core/value/errors/, ...): the files of their rooms are batched with the
# folder's own, as they were before the division, so that a room of two files is no batch of its own
# that reads every header again.
function(velk_batched_sources out_var target)
  cmake_parse_arguments(ARG "" "" "ALONE;SIZES;ROOMS" ${ARGN})
  set(sources ${ARG_UNPARSED_ARGUMENTS})
  if(NOT VELK_BATCHES)
    set(${out_var} ${sources} PARENT_SCOPE)
    return()
  endif()
  set(alone_paths)
  foreach(source ${ARG_ALONE})
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND alone_paths "${path}")
  endforeach()

  set(result)
  set(batched)
  foreach(source ${sources})
    if(source IN_LIST alone_paths)
      list(APPEND result "${source}")
    else()
      list(APPEND batched "${source}")
    endif()
  endforeach()
  # Grouped by folder, then by name: sorting whole paths would put a subfolder's files between
  # those of its parent ("app/sharing/x.cpp" before "app/start.cpp"), and the parent's second run
  # would reuse its first batch names. The key puts "!" in place of the "/" after the batch's
  # folder, and "!" sorts before every character a source path holds.
  set(keys)
  foreach(source ${batched})
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
    _velk_batch_folder(folder "${relative}" ${ARG_ROOMS})
    string(LENGTH "${folder}" folder_length)
    string(SUBSTRING "${relative}" ${folder_length} -1 rest)
    string(SUBSTRING "${rest}" 1 -1 rest)
    list(APPEND keys "${folder}!${rest}")
  endforeach()
  list(SORT keys)
  set(batched)
  foreach(key ${keys})
    string(REPLACE "!" "/" relative "${key}")
    list(APPEND batched "${PROJECT_SOURCE_DIR}/${relative}")
  endforeach()

  set(folder_sizes ${ARG_SIZES})
  list(LENGTH folder_sizes size_words)
  math(EXPR odd "${size_words} % 2")
  if(odd)
    message(FATAL_ERROR "SIZES of ${target} takes pairs of a folder and a batch size")
  endif()

  set(batch_dir "${CMAKE_CURRENT_BINARY_DIR}/batches/${target}")
  set(kept_files)
  # The sources of one folder, then the next: a folder's batches are written once its count is known.
  set(folder_sources)
  set(name "")
  foreach(source ${batched} "")
    set(source_name "")
    if(source)
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
      _velk_batch_folder(source_folder "${relative}" ${ARG_ROOMS})
      string(REPLACE "/" "_" source_name "${source_folder}")
    endif()
    if(folder_sources AND NOT source_name STREQUAL name)
      _velk_folder_batch_size(size "${folder}" ${folder_sizes})
      _velk_write_folder_batches("${batch_dir}" "${name}" ${size} batch_files ${folder_sources})
      foreach(batch_file ${batch_files})
        _velk_keep_batch(kept_files "${batch_file}")
      endforeach()
      list(APPEND result ${batch_files})
      set(folder_sources)
    endif()
    if(source)
      set(name "${source_name}")
      set(folder "${source_folder}")
      list(APPEND folder_sources "${relative}")
    endif()
  endforeach()

  # Batches left over from a larger folder list would otherwise stay on disk, unused but confusing.
  file(GLOB old_files "${batch_dir}/*.cpp")
  foreach(old ${old_files})
    if(NOT old IN_LIST kept_files)
      file(REMOVE "${old}")
    endif()
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# Writes one folder's sources as the fewest batches of at most <size> each, of even sizes: a folder
# of 35 at 32 is two batches of 18 and 17, where filling the first would keep one of 32, as long
# to compile again after a change as the folder was before it grew. Batches are numbered within
# their folder, so a file added to one folder moves no other folder's batches (and their cache
# entries).
function(_velk_write_folder_batches dir name size out_var)
  set(sources ${ARGN})
  list(LENGTH sources count)
  math(EXPR batches "(${count} + ${size} - 1) / ${size}")
  set(files)
  set(first 0)
  foreach(index RANGE 1 ${batches})
    math(EXPR past "${count} * ${index} / ${batches}")
    set(content "")
    foreach(at RANGE ${first} ${past})
      if(at LESS past)
        list(GET sources ${at} relative)
        string(APPEND content "#include \"${relative}\"\n")
      endif()
    endforeach()
    math(EXPR number "${index} - 1")
    _velk_write_batch("${dir}" "${name}_${number}" "${content}" batch_file)
    list(APPEND files "${batch_file}")
    set(first ${past})
  endforeach()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

# The folder a source is batched with: its own, or the folder of ROOMS its room lies in.
function(_velk_batch_folder out_var relative)
  get_filename_component(folder "${relative}" DIRECTORY)
  foreach(roomed ${ARGN})
    string(FIND "${folder}/" "${roomed}/" at)
    if(at EQUAL 0)
      set(folder "${roomed}")
    endif()
  endforeach()
  set(${out_var} "${folder}" PARENT_SCOPE)
endfunction()

# The batch size of one folder: its own from SIZES (the last pair naming it), or VELK_BATCH_SIZE.
function(_velk_folder_batch_size out_var folder)
  set(size ${VELK_BATCH_SIZE})
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs named given)
    if(named STREQUAL folder)
      set(size ${given})
    endif()
  endwhile()
  set(${out_var} ${size} PARENT_SCOPE)
endfunction()

# A batch written twice would leave out the sources of its first writing, silently for tests.
macro(_velk_keep_batch list_var batch_file)
  if("${batch_file}" IN_LIST ${list_var})
    message(FATAL_ERROR "two batches of ${target} are both named ${batch_file}")
  endif()
  list(APPEND ${list_var} "${batch_file}")
endmacro()

# Writes a batch only when its text changed, so configuring again rebuilds nothing.
function(_velk_write_batch dir stem content out_var)
  set(path "${dir}/${stem}.cpp")
  set(text "// Generated by cmake/velk_batches.cmake: one batch of sources compiled together.\n${content}")
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${path}" "${text}")
  endif()
  set(${out_var} "${path}" PARENT_SCOPE)
endfunction()
