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
    // The head of a request must arrive within this time of its first byte: a client that
    // dribbles its head is cut long before one whose answer is streaming.
    int headTimeoutMs = 3 * 1000;
    // Connections that may be open at once. At the limit a connection without a request in
    // progress gives way to the new one: one never served before one that has been, and of
    // those the one that has waited longest; only when every connection has a request in
    // progress is the new one refused.
    int maxConnections = 64;
    // Output the client has not taken yet; a reader that falls this far behind is dropped.
    qint64 maxPendingOutputBytes = 8 * 1024 * 1024;
    // A client that takes none of its pending output for this long is dropped.
    int writeStallTimeoutMs = 20 * 1000;
    // The kernel's send buffer per connection (0: the system's own, which grows to megabytes):
    // room for a large answer (5,000 candles, some 570 KB) in one send, while output a client
    // leaves untaken still backs up into our count soon rather than into the kernel.
    int socketSendBufferBytes = 1024 * 1024;
    // A connection closing after its last answer (a refusal, an answer without length) reads
    // and drops what the client still sends, up to this many bytes and for at most this long,
    // so that closing does not reset the connection before the client has read the answer.
    qint64 maxLingerBytes = 1024 * 1024;
    int lingerTimeoutMs = 2 * 1000;
    // Closing connections kept beside the open ones; beyond it the oldest is cut.
    int maxLingeringConnections = 256;
};
