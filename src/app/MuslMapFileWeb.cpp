// The browser build's C library (Emscripten 3.1.6's musl) reads a file whole through
// __map_file: gettext takes its catalogues that way. Its own __map_file gives an unusable
// pointer there, for a file that exists and for one that does not (gettext tries several
// names per language), and the first translated text then reads wild memory. This one,
// linked into the program ahead of the C library, reads the file into the heap instead.
// musl frees such a map only where the program ends up without it (a catalogue it failed
// to take), which for a heap copy means a small leak, never a fault.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" const unsigned char* __map_file(const char* pathname, std::size_t* size) {
    std::FILE* file = std::fopen(pathname, "rb");
    if (file == nullptr) return nullptr;
    unsigned char* data = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        data = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
        if (data != nullptr && std::fread(data, 1, static_cast<std::size_t>(length), file) !=
                                   static_cast<std::size_t>(length)) {
            std::free(data);
            data = nullptr;
        }
    }
    std::fclose(file);
    if (data != nullptr) *size = static_cast<std::size_t>(length);
    return data;
}
