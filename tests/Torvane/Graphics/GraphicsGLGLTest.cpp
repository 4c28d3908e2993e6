/*
 * Checks that the GraphicsGL setters make the right GL calls, in the right order, and make none
 * when the recorded state already matches. The wrappers turn each call into a line of text, and
 * the fixture switches this log on after set-up and off before clean-up. A test calls setters,
 * takes the log through calls(), which also empties it, and compares it with lines built by the
 * same formatter. Each test starts from a reset record, so the first use of a setter reaches GL.
 * Some tests also ask GL itself, which works because the wrappers forward what they log.
 */
#include "Graphics/GLExtensionFunctions.h"
#include "Graphics/GraphicsGL.h"
#include "TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

// The state setters are checked against a recording of the GL calls they
// make: the entry points below stand in for the driver's in this executable,
// log what they are asked while recording is on, and forward every call.
namespace {

// Off outside the test bodies, and switched off inside them where a test calls GL directly and
// does not want that in the log.
bool gRecording = false;
std::vector<std::string> gCalls;

// Formats a call as text, and is used both for the log and for the expected values, so a
// comparison is plain string equality. Binding texture 5 gives "glBindTexture(0xde1,0x5)".
std::string call(const char* name, std::initializer_list<long> args)
{
    std::string text = name;
    text += "(";
    bool first = true;
    for (long arg : args) {
        // Room enough for a comma, "0x", the 16 digits of a 64-bit long and the terminator, 20
        // characters in all.
        char number[32];
        std::snprintf(number, sizeof(number), "%s0x%lx", first ? "" : ",", arg);
        text += number;
        first = false;
    }
    return text + ")";
}

void record(const char* name, std::initializer_list<long> args)
{
    // The text is built only while recording, so calls made during set-up and clean-up cost no
    // formatting.
    if (gRecording)
        gCalls.push_back(call(name, args));
}

template <typename Function>
Function real(const char* name)
{
    // RTLD_NEXT looks in the libraries after this executable. A default lookup could find the
    // wrapper of the same name and make it call itself without end. The type comes from the caller
    // and cannot be checked here, so it has to match the entry point.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

// C linkage gives the wrapper the same symbol name as the driver's function, which is how calls
// from the tested code arrive here. The static pointer is looked up on the first call and then
// kept. The other wrappers below follow the same pattern.
GL_API void GL_APIENTRY glEnable(GLenum cap)
{
    record("glEnable", {long(cap)});
    static auto fn = real<void (*)(GLenum)>("glEnable");
    fn(cap);
}

GL_API void GL_APIENTRY glDisable(GLenum cap)
{
    record("glDisable", {long(cap)});
    static auto fn = real<void (*)(GLenum)>("glDisable");
    fn(cap);
}

GL_API void GL_APIENTRY glBlendFunc(GLenum src, GLenum dst)
{
    record("glBlendFunc", {long(src), long(dst)});
    static auto fn = real<void (*)(GLenum, GLenum)>("glBlendFunc");
    fn(src, dst);
}

GL_API void GL_APIENTRY glActiveTexture(GLenum unit)
{
    record("glActiveTexture", {long(unit)});
    static auto fn = real<void (*)(GLenum)>("glActiveTexture");
    fn(unit);
}

// Selects the unit for client state such as the coordinate array, while glActiveTexture selects
// the one for binding and environment. The two are separate in GL, so each needs its own wrapper.
GL_API void GL_APIENTRY glClientActiveTexture(GLenum unit)
{
    record("glClientActiveTexture", {long(unit)});
    static auto fn = real<void (*)(GLenum)>("glClientActiveTexture");
    fn(unit);
}

GL_API void GL_APIENTRY glBindTexture(GLenum target, GLuint name)
{
    record("glBindTexture", {long(target), long(name)});
    static auto fn = real<void (*)(GLenum, GLuint)>("glBindTexture");
    fn(target, name);
}

GL_API void GL_APIENTRY glTexEnvi(GLenum target, GLenum pname, GLint value)
{
    record("glTexEnvi", {long(target), long(pname), long(value)});
    static auto fn = real<void (*)(GLenum, GLenum, GLint)>("glTexEnvi");
    fn(target, pname, value);
}

GL_API void GL_APIENTRY glEnableClientState(GLenum array)
{
    record("glEnableClientState", {long(array)});
    static auto fn = real<void (*)(GLenum)>("glEnableClientState");
    fn(array);
}

GL_API void GL_APIENTRY glDisableClientState(GLenum array)
{
    record("glDisableClientState", {long(array)});
    static auto fn = real<void (*)(GLenum)>("glDisableClientState");
    fn(array);
}

// Negative values would show in two's complement, since the formatter prints hexadecimal.
GL_API void GL_APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    record("glViewport", {long(x), long(y), long(width), long(height)});
    static auto fn = real<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
    fn(x, y, width, height);
}

} // extern "C"

namespace {

using Torvane::GraphicsGL;

// The frame buffer call goes through a function pointer in Torvane::OES, so it is recorded by
// swapping that pointer and not by defining a symbol. This holds the original meanwhile.
PFNGLBINDFRAMEBUFFEROESPROC gRealBindFramebuffer = nullptr;

// Valid only after SetUp has saved the original pointer, which it calls without a check.
void GL_APIENTRY recordingBindFramebuffer(GLenum target, GLuint name)
{
    record("glBindFramebufferOES", {long(target), long(name)});
    gRealBindFramebuffer(target, name);
}

class GraphicsGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // Creating the record makes GL calls of its own; keep them out.
        GraphicsGL::getState();
        // Makes the recorded values unknown, so what an earlier test left in the record cannot
        // suppress a call that this test expects.
        GraphicsGL::resetState();
        // Save first, then swap. In the other order the wrapper would be saved as the original and
        // call itself.
        gRealBindFramebuffer = Torvane::OES::glBindFramebufferOES;
        Torvane::OES::glBindFramebufferOES = recordingBindFramebuffer;
        gCalls.clear();
        gRecording = true;
    }

    void TearDown() override
    {
        // Recording stops first, so the clean-up calls below are not logged, and the original
        // pointer is back before the frame buffer is bound again.
        gRecording = false;
        Torvane::OES::glBindFramebufferOES = gRealBindFramebuffer;
        TestSupport::restoreDefaultGLState();
        // A test may have bound frame buffer 0 or set a small viewport. Both are put back through
        // GraphicsGL and not by direct GL calls, so that its record agrees with GL.
        GraphicsGL::bindFramebuffer(static_cast<int>(gl().framebuffer()));
        GraphicsGL::setViewport(0, 0, gl().width(), gl().height());
    }

    // The calls made since the last look.
    std::vector<std::string> calls()
    {
        // Taking the list also empties it. Tests call this without using the result to drop the
        // calls of their preparation.
        std::vector<std::string> made = gCalls;
        gCalls.clear();
        return made;
    }

    // Names the empty list, because a bare {} cannot be passed to EXPECT_EQ.
    static std::vector<std::string> none() { return {}; }
};

TEST_F(GraphicsGLTest, EachSetterReachesGLOnceAndSkipsRepeats)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*set)();
        std::vector<std::string> expected;
    };
    // State carries over from row to row, so a new row must ask for something the rows before it
    // did not leave behind: binding 0 follows binding 5, for example. The coordinate array comes
    // before unit 1 is made active, because that record belongs to a unit.
    const Case cases[] = {
        {"blending on", [] { GraphicsGL::setBlending(true); }, {call("glEnable", {GL_BLEND})}},
        {"blending off", [] { GraphicsGL::setBlending(false); }, {call("glDisable", {GL_BLEND})}},
        {"texture on", [] { GraphicsGL::setTextureEnabled(true); }, {call("glEnable", {GL_TEXTURE_2D})}},
        {"bind 5", [] { GraphicsGL::bindTexture(5); }, {call("glBindTexture", {GL_TEXTURE_2D, 5})}},
        {"bind 0", [] { GraphicsGL::bindTexture(0); }, {call("glBindTexture", {GL_TEXTURE_2D, 0})}},
        {"vertex array", [] { GraphicsGL::enableVertexClientState(); },
         {call("glEnableClientState", {GL_VERTEX_ARRAY})}},
        {"colour array", [] { GraphicsGL::enableColorClientState(); }, {call("glEnableClientState", {GL_COLOR_ARRAY})}},
        {"no colour array", [] { GraphicsGL::disableColorClientState(); },
         {call("glDisableClientState", {GL_COLOR_ARRAY})}},
        {"coordinate array", [] { GraphicsGL::enableTextureClientState(); },
         {call("glEnableClientState", {GL_TEXTURE_COORD_ARRAY})}},
        {"unit 1", [] { GraphicsGL::setActiveTexture(1); },
         {call("glActiveTexture", {GL_TEXTURE1}), call("glClientActiveTexture", {GL_TEXTURE1})}},
        {"viewport", [] { GraphicsGL::setViewport(1, 2, 30, 40); }, {call("glViewport", {1, 2, 30, 40})}},
        {"frame buffer 0", [] { GraphicsGL::bindFramebuffer(0); }, {call("glBindFramebufferOES", {GL_FRAMEBUFFER_OES, 0})}},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(calls(), c.expected) << c.what;
        // The same request again now matches the record, so the expected list is empty.
        c.set();
        EXPECT_EQ(calls(), none()) << c.what << " again";
    }
}

TEST_F(GraphicsGLTest, BlendFactorsAreKeptWhileBlendingIsOff)
{
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(calls(), (std::vector<std::string>{call("glEnable", {GL_BLEND}),
                                                 call("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA})}));
    // The factors passed while switching off are neither sent nor recorded. The next call proves
    // it: it asks for the first pair again and makes only the glEnable. Had GL_ONE, GL_ONE been
    // recorded here, a glBlendFunc would follow too.
    GraphicsGL::setAlphaBlending(false, GL_ONE, GL_ONE);
    EXPECT_EQ(calls(), std::vector<std::string>{call("glDisable", {GL_BLEND})});
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(calls(), std::vector<std::string>{call("glEnable", {GL_BLEND})});
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE);
    EXPECT_EQ(calls(), std::vector<std::string>{call("glBlendFunc", {GL_ONE, GL_ONE})});
    EXPECT_EQ(GraphicsGL::getState().blendSrcFactor, static_cast<uint32_t>(GL_ONE));
}

TEST_F(GraphicsGLTest, TextureEnvironmentModes)
{
    const std::string modulate = call("glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE});
    // The value 2 is sent to GL as GL_MODULATE but recorded as 2. VCBM_MODULATE then differs from
    // the record, so the identical GL call is made a second time.
    GraphicsGL::setTextureEnvironmentMode(static_cast<Torvane::VertexColorBlendMode>(2));
    EXPECT_EQ(calls(), std::vector<std::string>{modulate});
    EXPECT_EQ(GraphicsGL::getState().textureUnits[0].envMode, 2);
    GraphicsGL::setTextureEnvironmentMode(Torvane::VCBM_MODULATE);
    EXPECT_EQ(calls(), std::vector<std::string>{modulate}) << "2 and 0 are different records";

    // Additive mode sets up the combiner: colour is the previous colour plus the texture, alpha is
    // the previous alpha times the texture's. The comparison covers the order of the eleven calls
    // as well.
    GraphicsGL::setTextureEnvironmentMode(Torvane::VCBM_ADDITIVE);
    const std::vector<std::string> additive = {
        call("glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE}),
        call("glTexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD}),
        call("glTexEnvi", {GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS}),
        call("glTexEnvi", {GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE}),
        call("glTexEnvi", {GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR}),
        call("glTexEnvi", {GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR}),
        call("glTexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE}),
        call("glTexEnvi", {GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS}),
        call("glTexEnvi", {GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE}),
        call("glTexEnvi", {GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA}),
        call("glTexEnvi", {GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA}),
    };
    EXPECT_EQ(calls(), additive);
    // One recorded mode stands for the whole group, so the repeat skips all eleven calls.
    GraphicsGL::setTextureEnvironmentMode(Torvane::VCBM_ADDITIVE);
    EXPECT_EQ(calls(), none());
}

TEST_F(GraphicsGLTest, TextureUnitsHaveTheirOwnRecords)
{
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::bindTexture(7);
    GraphicsGL::enableTextureClientState();
    // Unit 0 has not seen texture 7 yet, although unit 1 has, so both the bind and the array call
    // must go out again. With one shared record they would be skipped and unit 0 would keep its
    // old texture.
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::bindTexture(7);
    GraphicsGL::enableTextureClientState();
    // These two repeat what unit 0 already has and add nothing to the expected list.
    GraphicsGL::bindTexture(7);
    GraphicsGL::enableTextureClientState();
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           call("glActiveTexture", {GL_TEXTURE1}),
                           call("glClientActiveTexture", {GL_TEXTURE1}),
                           call("glBindTexture", {GL_TEXTURE_2D, 7}),
                           call("glEnableClientState", {GL_TEXTURE_COORD_ARRAY}),
                           call("glActiveTexture", {GL_TEXTURE0}),
                           call("glClientActiveTexture", {GL_TEXTURE0}),
                           call("glBindTexture", {GL_TEXTURE_2D, 7}),
                           call("glEnableClientState", {GL_TEXTURE_COORD_ARRAY}),
                       }));
    GLint bound = 0;
    // Asks the driver for the binding of the active unit, 0, which shows that the calls were
    // carried out and not just logged. Name 7 was not generated first; OpenGL ES 1.1 creates a
    // texture when an unused name is bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 7);
}

TEST_F(GraphicsGLTest, ClearedBindingsLetTheNextBindReachGL)
{
    GraphicsGL::bindTexture(9);
    // Drops the first bind from the log, so that only what follows the clearing is compared.
    calls();
    GraphicsGL::clearTextureBindings();
    EXPECT_EQ(calls(), none()) << "clearing the record makes no GL call";
    GraphicsGL::bindTexture(9);
    EXPECT_EQ(calls(), std::vector<std::string>{call("glBindTexture", {GL_TEXTURE_2D, 9})});
}

TEST_F(GraphicsGLTest, ResetMakesEveryRecordedValueUnknown)
{
    GraphicsGL::setBlending(true);
    GraphicsGL::enableVertexClientState();
    GraphicsGL::setViewport(0, 0, 64, 64);
    calls();
    // GL changed behind the record's back, as after a new context.
    gRecording = false;
    // These go through the wrappers as well, hence the pause in recording. GL now has both
    // switched off while the record still says on.
    glDisable(GL_BLEND);
    glDisableClientState(GL_VERTEX_ARRAY);
    gRecording = true;

    // Without the reset the three setters below would match the old record and make no call,
    // leaving blending off in GL.
    GraphicsGL::resetState();
    GraphicsGL::setBlending(true);
    GraphicsGL::enableVertexClientState();
    GraphicsGL::setViewport(0, 0, 64, 64);
    // A repeat after the reset, to show that the record is filled again: four setters give three
    // calls.
    GraphicsGL::setBlending(true);
    EXPECT_EQ(calls(), (std::vector<std::string>{call("glEnable", {GL_BLEND}),
                                                 call("glEnableClientState", {GL_VERTEX_ARRAY}),
                                                 call("glViewport", {0, 0, 64, 64})}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GraphicsGLTest, ViewportLogsOnlyChanges)
{
    // The viewport is unknown after SetUp, so the first request logs its line and the identical
    // second one logs nothing.
    testing::internal::CaptureStderr();
    GraphicsGL::setViewport(3, 4, 50, 60);
    GraphicsGL::setViewport(3, 4, 50, 60);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[Torvane] DEBUG:viewport 3,4 50,60\n");
}

TEST_F(GraphicsGLTest, CheckForErrorReportsOneErrorAtATime)
{
    // GL can hold more than one error flag, and each glGetError returns and clears one. Errors
    // left by earlier calls have to be drained before the check below can expect zero.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(GraphicsGL::checkForError(), 0u);
    gRecording = false;
    glEnable(0x1234); // not a capability: GL_INVALID_ENUM
    testing::internal::CaptureStderr();
    EXPECT_EQ(GraphicsGL::checkForError(), static_cast<unsigned int>(GL_INVALID_ENUM));
    const std::string log = testing::internal::GetCapturedStderr();
    // The log is compared in full: a line of 90 signs above and below the message. The number in
    // brackets is hexadecimal, GL_INVALID_ENUM being 0x500.
    const std::string rule = "[Torvane] DEBUG:" + std::string(90, '#') + "\n";
    EXPECT_EQ(log, rule + "[Torvane] DEBUG:OpenGL error: Invalid enum [500]\n" + rule);
    // The check before this one consumed the error, so it is not reported twice.
    EXPECT_EQ(GraphicsGL::checkForError(), 0u);
}

TEST_F(GraphicsGLTest, ExtensionsOfTheDriver)
{
    // The expected values describe the driver the tests run on; another driver may well differ,
    // for example by offering PVRTC.
    const GraphicsGL::Extensions& extensions = GraphicsGL::getExtensions();
    EXPECT_TRUE(extensions.hasRenderToTexture);
    EXPECT_TRUE(extensions.hasMappedBuffers);
    EXPECT_FALSE(extensions.hasPVRTC) << "Mesa has no PVRTC";
}

} // namespace
