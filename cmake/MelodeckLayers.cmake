# Each layer of src/ is one library (docs/ARCHITECTURE.md). Its include root in the build tree
# holds a link to its own folder and nothing else, and a library takes the roots of the layers
# below it by linking them PRIVATE: a file sees only its own layer and the layers its library
# links, so an include of a layer above (or beside) is a compile error, "No such file".
set(MELODECK_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)

# melodeck_layer_root(target folder): the target's own folder of src/ (say "player" or
# "platform/media") is its public include root.
function(melodeck_layer_root target folder)
    set(root ${MELODECK_LAYER_ROOTS}/${target})
    set(link ${root}/${folder})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    set(target_folder ${CMAKE_SOURCE_DIR}/src/${folder})
    if(IS_SYMLINK ${link})
        file(READ_SYMLINK ${link} current)
        if(NOT current STREQUAL target_folder)
            file(REMOVE ${link})  # a build tree moved to other sources
        endif()
    endif()
    if(NOT IS_SYMLINK ${link})
        file(CREATE_LINK ${target_folder} ${link} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
