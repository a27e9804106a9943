#pragma once

namespace crashhandler {

// What the handler knows of a crash when it calls back. The frames point into the handler's
// own buffer and are valid only during the call.
struct CrashContext {
    int signal = 0;
    int code = 0;
    const void *faultAddress = nullptr;
    const void *instructionPointer = nullptr;
    long processId = 0;
    long threadId = 0;
    int frameCount = 0;
    void *const *frames = nullptr;
};

} // namespace crashhandler
