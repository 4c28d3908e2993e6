#pragma once

namespace Rururuvo {

// The game's blend functions, in one place. Every picture is premultiplied as
// it loads (the content's texture settings) and a faded colour is
// (a, a, a, a), so a source is laid over the frame as it stands.
class Blending {
public:
    // Source over destination: (one, one minus source alpha).
    static void premultiplied();
    // The source multiplies what lies below, its transparent parts leaving it
    // unchanged: (destination colour, one minus source alpha).
    static void multiplied();
    // The source adds light: (one, one).
    static void additive();
    // The source weighted by its alpha once more: (source alpha, one minus
    // source alpha). For a colour that is black or not premultiplied, and for
    // a mask whose colour must not show where the source is clear.
    static void sourceAlpha();
    // What lies below fades by the source alpha and the source adds nothing:
    // (zero, one minus source alpha).
    static void erased();
};

} // namespace Rururuvo
