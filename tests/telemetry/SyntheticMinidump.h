#pragma once

#include <QByteArray>
#include <QtEndian>

// A small minidump as a writer lays it out: header, stream directory, a thread list with one
// thread (its context, then its stack), and a system-info stream last. Tests change its bytes
// to make the hostile variants.
struct SyntheticMinidump {
    static constexpr int headerSize = 32;
    static constexpr int directoryRva = headerSize;
    static constexpr int streamCount = 2;
    static constexpr int threadListRva = directoryRva + streamCount * 12;
    static constexpr int threadListSize = 4 + 48;
    static constexpr int contextRva = threadListRva + threadListSize;
    static constexpr int contextSize = 16;
    static constexpr int stackRva = contextRva + contextSize;

    QByteArray bytes;
    int stackSize;
    int systemInfoRva;
    static constexpr int systemInfoSize = 56;

    explicit SyntheticMinidump(int stack = 2048)
        : stackSize(stack)
        , systemInfoRva(stackRva + stack)
    {
        // Header: "MDMP", version, stream count, directory, checksum, time, flags.
        u32(0x504d444d);
        u32(0xa793);
        u32(streamCount);
        u32(directoryRva);
        u32(0);
        u32(1700000000);
        u32(0);
        u32(0);
        // Directory: the thread list (3) and the system information (7).
        u32(3);
        u32(threadListSize);
        u32(threadListRva);
        u32(7);
        u32(systemInfoSize);
        u32(systemInfoRva);
        // One thread: id, suspend count, priority class, priority, TEB, stack, context.
        u32(1);
        u32(4242);
        u32(0);
        u32(0);
        u32(0);
        u32(0);
        u32(0);
        u32(0x1000);
        u32(0x7ffc);
        u32(stackSize);
        u32(stackRva);
        u32(contextSize);
        u32(contextRva);
        bytes.append(QByteArray(contextSize, '\x11'));
        bytes.append(QByteArray(stackSize, '\x22'));
        bytes.append(QByteArray(systemInfoSize, '\x33'));
    }

    void u32(quint32 value)
    {
        char raw[4];
        qToLittleEndian(value, raw);
        bytes.append(raw, 4);
    }

    void setWord(int at, quint32 value) { qToLittleEndian(value, bytes.data() + at); }
};
