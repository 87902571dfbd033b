#include "adaptors/CommandLine.h"
#include "core/Launch.h"

// Parse, claim and run: what the program is made of is put together in core/.
int main(int argc, char** argv) {
    const adaptors::CommandLine command = core::readCommandLine(argc, argv);
    if (command.action != adaptors::CommandLine::Run)
        return core::answerCommandLine(command);
    core::Launch launch(argv, command);
    if (const std::optional<int> ended = launch.claim())
        return *ended;
    return launch.run();
}
