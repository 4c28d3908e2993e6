#pragma once

namespace Torvane {

// Decodes PNG and JPEG images from memory into RGBA bytes (rows from the
// top), refusing anything else and images over the texture size cap before
// any pixel is decoded.
class ImageDecoder {
public:
    // Returns the pixels (four bytes each) or null; on null, lastResult()
    // says why. `channels` receives the channel count stored in the file.
    static unsigned char* loadImageFromMemory(const unsigned char* buffer, unsigned long length, int& width,
                                              int& height, int& channels);
    static void freeImageData(unsigned char* pixels);
    // The reason for the last failure, or "no error".
    static const char* lastResult();

private:
    static const char* sLastResult;
};

} // namespace Torvane
