// The library's load and unload steps, run in this order at load and in reverse at unload.
#pragma once

namespace qex {

struct LoadStep {
    const char* unit;
    void (*startUp)();
    // Process termination passes true: steps that would unload modules or unregister window
    // classes skip that work, since the process is going away.
    void (*shutDown)(bool processTerminating);
};

void RunStartUp();
void RunShutDown(bool processTerminating);

}  // namespace qex
