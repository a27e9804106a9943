// Stands in for the restarted program: writes what it was started with, and whether the dump
// it was given exists, to the file named by VANTOREL_RECORDER_OUT.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

int main(int argc, char **argv)
{
    // The restarted program gets no descriptor of the crashed one beyond the standard three.
    int open = 0;
    for (int fd = 3; fd < 1024; ++fd) {
        struct stat fdInfo {};
        if (::fstat(fd, &fdInfo) == 0)
            ++open;
    }
    const char *out = std::getenv("VANTOREL_RECORDER_OUT");
    if (!out)
        return 2;
    // Written aside and renamed, so the test never reads half a record.
    const std::string partial = std::string(out) + ".partial";
    FILE *file = std::fopen(partial.c_str(), "w");
    if (!file)
        return 3;
    std::fprintf(file, "argc %d\n", argc);
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "arg %s\n", argv[i]);
    struct stat info {};
    const bool exists = argc == 3 && ::stat(argv[2], &info) == 0;
    std::fprintf(file, "dump %s %lld\n", exists ? "exists" : "missing", exists ? (long long)info.st_size : -1LL);
    std::fprintf(file, "descriptors %d\n", open);
    std::fclose(file);
    return std::rename(partial.c_str(), out) == 0 ? 0 : 4;
}
