// Draws the placeholder image "NO_TEX.png" that textures fall back to when
// their own file is missing: a magenta and black checkerboard with a white
// cross, unmistakable on screen.
//
//   texture_placeholder OUTPUT_PNG [SIZE]

#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: texture_placeholder OUTPUT_PNG [SIZE]\n");
        return 2;
    }
    const int size = argc > 2 ? std::atoi(argv[2]) : 32;
    if (size < 8 || size > 1024 || (size & (size - 1)) != 0) {
        std::fprintf(stderr, "texture_placeholder: SIZE must be a power of two from 8 to 1024\n");
        return 2;
    }
    const int cell = size / 4;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            const bool magenta = ((x / cell) + (y / cell)) % 2 == 0;
            const bool cross = x == y || x == size - 1 - y;
            p[0] = cross ? 255 : magenta ? 255 : 0;
            p[1] = cross ? 255 : 0;
            p[2] = cross ? 255 : magenta ? 255 : 0;
            p[3] = 255;
        }
    }
    if (!stbi_write_png(argv[1], size, size, 4, rgba.data(), size * 4)) {
        std::fprintf(stderr, "texture_placeholder: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
