# Makes a program's manual page with help2man from its --help and --version, plus include
# files. For the runner (COMMANDS_SECTION set) a COMMANDS section is added from every
# command's own --help, so the page lists exactly the commands the program has.
#
#   cmake -DHELP2MAN=... -DPROGRAM=... -DNAME=... -DOUTPUT=... -DINCLUDES=a.h2m;b.h2m
#         [-DCOMMANDS_SECTION=ON] -P manual_page.cmake
#
# The page's date is SOURCE_DATE_EPOCH's when that is set (package builds), so the page is
# the same on every build of one version.
cmake_minimum_required(VERSION 3.25)

get_filename_component(program_name "${PROGRAM}" NAME)
get_filename_component(folder "${OUTPUT}" DIRECTORY)
set(includes ${INCLUDES})

function(run_program out)
    execute_process(COMMAND "${PROGRAM}" ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${ARGN} failed: ${result}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Help text as roff that shows it as printed: backslashes and minus signs escaped, and no line
# taken for a request.
function(as_roff out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The program must answer --help; the wrapper below would hide a failure.
run_program(help --help)

if(COMMANDS_SECTION)
    # The command list: the lines of the "Commands:" block that start with a command name.
    string(REGEX MATCH "\nCommands:\n(.*)\n\n" block "${help}")
    string(REGEX MATCHALL "\n  [a-z]+" names "\n${CMAKE_MATCH_1}")
    if(NOT names)
        message(FATAL_ERROR "${PROGRAM} --help lists no commands")
    endif()
    set(section "[COMMANDS]\n")
    foreach(name IN LISTS names)
        string(STRIP "${name}" name)
        run_program(command_help ${name} --help)
        as_roff(command_help "${command_help}")
        string(APPEND section ".SS ${name}\n.nf\n${command_help}.fi\n")
    endforeach()
    set(commands_include "${folder}/${program_name}-commands.h2m")
    file(WRITE "${commands_include}" "${section}")
    # First, so that COMMANDS comes before the include files' own sections.
    list(PREPEND includes "${commands_include}")
endif()

# help2man takes the synopsis from a line that starts with "Usage:"; the programs write
# "usage:". A wrapper of the program's name that capitalises it runs in its place.
set(wrapper "${folder}/wrapper/${program_name}")
file(WRITE "${wrapper}" "#!/bin/sh\n\"${PROGRAM}\" \"$@\" | sed '1s/^usage:/Usage:/'\n")
file(CHMOD "${wrapper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(include_options)
foreach(include IN LISTS includes)
    list(APPEND include_options "--include=${include}")
endforeach()
execute_process(
    COMMAND "${HELP2MAN}" --no-info --section=1 "--name=${NAME}" ${include_options}
            "--output=${OUTPUT}" "${wrapper}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man failed for ${PROGRAM}: ${result}")
endif()
