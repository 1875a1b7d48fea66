// Runs a fuzz target once over every file of the folders (or files) named on the command
// line, in name order, so the seed corpora replay as ordinary tests without libFuzzer.
// Exits 0 when every input ran, 1 when no input was found or a file could not be read; an
// input that breaks the target's contract aborts inside the target.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            for (const auto& entry : fs::directory_iterator(arg, ec))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            if (ec) {
                std::fprintf(stderr, "%s: cannot list the folder (%s)\n", arg.c_str(),
                             ec.message().c_str());
                return 1;
            }
        } else if (fs::is_regular_file(arg, ec)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", arg.c_str());
            return 1;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...: found no input to run\n",
                     argc > 0 ? argv[0] : "fuzz target");
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& file : inputs) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
        if (in.bad()) {
            std::fprintf(stderr, "%s: read error\n", file.c_str());
            return 1;
        }
        std::printf("running %s (%zu bytes)\n", file.c_str(), bytes.size());
        std::fflush(stdout);
        // The empty input comes as a null pointer: targets must not touch it either way.
        LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    }
    std::printf("%zu input(s) ran\n", inputs.size());
    return 0;
}
