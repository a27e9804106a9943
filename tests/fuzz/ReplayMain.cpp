// The main of a fuzz target in a build without libFuzzer: every file named, and every file of
// every folder named, goes through LLVMFuzzerTestOneInput once, in name order. A crash ends the
// run as it would under the fuzzer; the file is named first, so the log says which one.
// "--shard=K/N" first replays only every Nth file from the Kth on (K from 1), so a large corpus
// runs as N tests side by side, each well inside its time limit under the sanitizers.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    QStringList files;
    int shard = 1;
    int shards = 1;
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "--shard=", 8) == 0) {
        if (std::sscanf(argv[1] + 8, "%d/%d", &shard, &shards) != 2 || shards < 1 || shard < 1 || shard > shards) {
            std::fprintf(stderr, "%s: --shard=K/N with 1 <= K <= N\n", argv[0]);
            return 2;
        }
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            QStringList inFolder;
            QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                inFolder.append(it.next());
            inFolder.sort();
            files += inFolder;
        } else {
            files.append(path);
        }
    }
    if (shards > 1) {
        QStringList mine;
        for (int i = shard - 1; i < files.size(); i += shards)
            mine.append(files.at(i));
        files = mine;
    }
    if (files.isEmpty() && shards > 1) {
        std::fprintf(stderr, "0 inputs in shard %d/%d\n", shard, shards);
        return 0;
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: %s [--shard=K/N] corpus-folder-or-file...\n", argv[0]);
        return 2;
    }
    // Inputs slower than this are named with their time (FUZZ_REPLAY_SLOW_MS, default 1000).
    bool given = false;
    const int named = qEnvironmentVariableIntValue("FUZZ_REPLAY_SLOW_MS", &given);
    const qint64 slowMs = given ? named : 1000;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray data = file.readAll();
        std::fprintf(stderr, "replaying %s (%d bytes)\n", qPrintable(path), int(data.size()));
        std::fflush(stderr);
        QElapsedTimer clock;
        clock.start();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
        const qint64 ms = clock.elapsed();
        if (ms >= slowMs)
            std::fprintf(stderr, "  took %lld ms\n", static_cast<long long>(ms));
    }
    std::fprintf(stderr, "%d inputs replayed\n", int(files.size()));
    return 0;
}
