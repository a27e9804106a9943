#pragma once

#include <QtGlobal>

// What one client may cost the process. The defaults suit a local API served from the GUI
// thread; tests shrink them.
struct QHttpServerLimits
{
    int maxRequestLineBytes = 8 * 1024;
    int maxHeaderBytes = 32 * 1024;
    int maxHeaderFields = 100;
    qint64 maxBodyBytes = 64 * 1024;
    // A request must arrive whole within this time of the connection becoming ready for it
    // (accepted, or its previous answer sent). An idle keep-alive connection is closed then.
    int requestTimeoutMs = 10 * 1000;
    int maxConnections = 64;
    // Output the client has not taken yet; a reader that falls this far behind is dropped.
    qint64 maxPendingOutputBytes = 8 * 1024 * 1024;
    // A client that takes none of its pending output for this long is dropped.
    int writeStallTimeoutMs = 20 * 1000;
    // The kernel's send buffer per connection (0: the system's own, which grows to megabytes):
    // output a client leaves untaken backs up into our count soon, not into the kernel.
    int socketSendBufferBytes = 256 * 1024;
};
