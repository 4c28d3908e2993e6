#include "Graphics/Textures/JPEGDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace Torvane {

namespace {

// libjpeg reports a fatal fault by calling error_exit, which must not
// return; it jumps back to decode's set point.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

// Warnings (a stream cut short, extra bytes) are not printed: the caller
// logs refusals, and a warned image still decodes to defined pixels.
void ignoreMessage(j_common_ptr, int) {}

} // namespace

unsigned char* JPEGDecoder::decode(const unsigned char* buffer, unsigned long length, unsigned int maxDimension,
                                   int& width, int& height, int& channels, const char*& reason)
{
    // Only plain data lives across the set point, so a jump leaves nothing
    // half-destroyed; what changes after it is volatile.
    jpeg_decompress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOnError;
    error.manager.emit_message = ignoreMessage;
    unsigned char* volatile pixels = nullptr;
    const char* volatile failure = "not a decodable JPEG image";
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        reason = failure;
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, buffer, length);
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > maxDimension ||
        info.image_height > maxDimension) {
        jpeg_destroy_decompress(&info);
        reason = "image larger than 8192 x 8192";
        return nullptr;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t rowBytes = static_cast<size_t>(info.output_width) * 4;
    pixels = static_cast<unsigned char*>(std::calloc(info.output_height, rowBytes));
    if (!pixels) {
        failure = "out of memory";
        std::longjmp(error.jump, 1);
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + rowBytes * info.output_scanline;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            failure = "JPEG data ended early";
            std::longjmp(error.jump, 1);
        }
    }
    jpeg_finish_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    channels = info.num_components;
    jpeg_destroy_decompress(&info);
    reason = "no error";
    return pixels;
}

} // namespace Torvane
