// Writes the program's eight notification sounds: short sine tones (16-bit mono PCM WAV),
// each event with its own pitch pattern so they can be told apart by ear.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Note {
    double hz;
    double seconds;
};

struct Sound {
    const char *name;
    std::vector<Note> notes;
};

void put16(std::FILE *f, uint16_t v) { std::fputc(v & 0xff, f); std::fputc(v >> 8, f); }
void put32(std::FILE *f, uint32_t v) { put16(f, v & 0xffff); put16(f, v >> 16); }

bool writeWav(const std::string &path, const std::vector<Note> &notes)
{
    const int rate = 22050;
    std::vector<int16_t> samples;
    const double pi = std::acos(-1.0);
    for (const Note &n : notes) {
        const int count = int(n.seconds * rate);
        for (int i = 0; i < count; ++i) {
            // A short fade at both ends keeps the tone free of clicks.
            const double edge = std::min(1.0, std::min(i, count - i) / (0.005 * rate));
            const double v = n.hz > 0 ? std::sin(2 * pi * n.hz * i / rate) * 0.4 * edge : 0.0;
            samples.push_back(int16_t(v * 32767));
        }
    }
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);        // PCM
    put16(f, 1);        // mono
    put32(f, rate);
    put32(f, rate * 2); // byte rate
    put16(f, 2);        // block align
    put16(f, 16);       // bits per sample
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (int16_t s : samples)
        put16(f, uint16_t(s));
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::vector<Sound> sounds = {
        {"connect", {{660, 0.08}, {880, 0.12}}},
        {"disconnect", {{880, 0.08}, {660, 0.12}}},
        {"alert", {{1320, 0.09}, {0, 0.05}, {1320, 0.09}, {0, 0.05}, {1320, 0.09}}},
        {"order-complete", {{784, 0.07}, {988, 0.07}, {1175, 0.10}}},
        {"order-fail", {{330, 0.12}, {247, 0.18}}},
        {"order-modified", {{988, 0.06}, {988, 0.06}}},
        {"trade", {{1047, 0.12}}},
        {"close-trade", {{523, 0.12}}},
    };
    for (const Sound &s : sounds) {
        const std::string path = std::string(argv[1]) + "/" + s.name + ".wav";
        if (!writeWav(path, s.notes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
