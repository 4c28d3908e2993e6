#pragma once

namespace Torvane {

// Decodes baseline and progressive JPEG through libjpeg-turbo into RGBA
// bytes (rows from the top, alpha 255). Every fault of the stream, an
// undefined Huffman table included, ends in a refusal, never in a read of
// memory the decoder did not fill.
class JPEGDecoder {
public:
    // The pixels (from malloc, four bytes each) or null with reason set.
    // The header's size is checked against maxDimension before any pixel is
    // decoded; channels receives the component count stored in the file.
    static unsigned char* decode(const unsigned char* buffer, unsigned long length, unsigned int maxDimension,
                                 int& width, int& height, int& channels, const char*& reason);
};

} // namespace Torvane
