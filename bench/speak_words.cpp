// Writes each word read from standard input as `<index>.wav` in a folder, spoken in one voice
// (and stretch, as a speed setting gives it) through the program's own synthesis, and prints
// the milliseconds per word. For the
// intelligibility benchmark (bench/voice_intelligibility.sh).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "speech/flite_speech.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: speak_words <voice> <folder> [stretch] < words\n";
        return 2;
    }
    const double stretch = argc == 4 ? std::stod(argv[3]) : 1.0;
    std::string word;
    int n = 0;
    double ms = 0.0;
    while (std::getline(std::cin, word)) {
        const auto start = std::chrono::steady_clock::now();
        const auto spoken = quillmere::sayWord(word, argv[1], stretch);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
        if (!spoken) {
            std::cerr << "not spoken: " << word << "\n";
            return 1;
        }
        std::ofstream(std::string(argv[2]) + "/" + std::to_string(n++) + ".wav", std::ios::binary)
            << spoken->wav;
    }
    std::printf("%.1f\n", n ? ms / n : 0.0);
    return 0;
}
