// The render callback: traces and errors into the render log, shader cache, refused captures.
#include "tests/Tarnex/Render/RenderTestSupport.h"

#include "Tarnex/src/Render/SDL/SDLCallback.h"

#include <string>

using namespace Tarnex;
using rendertest::RecordingLogger;

namespace
{
// Checks what SDLCallback does with the calls made on it: traces and errors become lines in a
// recording logger, profiler scopes reach a counting profiler, and shader blobs go into a cache
// kept by the callback. A test calls the callback directly, then reads logger->lines or the
// profiler's counters. The fixture is built anew for each test, so counts start at zero and no
// cached blob carries over.
class CountingProfiler final : public AbstractProfiler
{
public:
    void BeginSample(const char* name, const char*, int line) override
    {
        lastName = name;
        lastLine = line;
        ++begins;
    }
    void EndSample() override { ++ends; }
    std::string lastName;
    int lastLine = 0, begins = 0, ends = 0;
};

// The callback is declared last because members are built in order and its initialiser uses the
// other two.
struct CallbackTest : ::testing::Test
{
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
    std::shared_ptr<CountingProfiler> profiler = std::make_shared<CountingProfiler>();
    SDLCallback callback{profiler, logger};
};
} // namespace

TEST_F(CallbackTest, TracesByPrefix)
{
    // The folder is cut from the path, the tab becomes a space and the line break goes; the WARN
    // prefix sets the level but stays in the text.
    callback.Trace("C:\\engine\\src\\renderer.cpp", 42, "WARN %s\tlayer %d\n", "texture", 3);
    callback.Trace("renderer.cpp", 7, "CHECK failed\n");
    // Without a known prefix nothing is logged, hence two lines from three calls.
    callback.Trace("renderer.cpp", 9, "plain trace %d\n", 1);
    ASSERT_EQ(logger->lines.size(), 2u);
    EXPECT_EQ(logger->lines[0].level, kLogWarning);
    EXPECT_EQ(logger->TextAt(0), "renderer.cpp:42 WARN texture layer 3");
    EXPECT_EQ(logger->lines[1].level, kLogError);
    EXPECT_EQ(logger->TextAt(1), "renderer.cpp:7 CHECK failed");
}

TEST_F(CallbackTest, OverlongTracesLogNothing)
{
    // With "WARN " and the line break this makes 1036 characters, past the limit, and the whole
    // line is dropped rather than cut.
    const std::string longText(1030, 'x');
    callback.Trace("r.cpp", 1, "WARN %s\n", longText.c_str());
    // Exactly at the limit: 1023 characters fit.
    const std::string fits(1023 - 6, 'y'); // with "WARN " and the line break
    // 5 + 1017 + 1 = 1023 characters, so this is the one line logged.
    callback.Trace("r.cpp", 1, "WARN %s\n", fits.c_str());
    ASSERT_EQ(logger->lines.size(), 1u);
    EXPECT_NE(logger->TextAt(0).find("WARN yyy"), std::string::npos);
}

TEST_F(CallbackTest, FatalLogsAndCarriesOn)
{
    // The code 3 ends up in brackets after the message, and the call returns.
    callback.Fatal("src/renderer.cpp", 12, 3, "device lost");
    ASSERT_EQ(logger->lines.size(), 1u);
    EXPECT_EQ(logger->lines[0].level, kLogError);
    EXPECT_EQ(logger->TextAt(0), "renderer.cpp:12 device lost(3)");
}

TEST_F(CallbackTest, ShaderCacheKeepsBlobsByIdAndSize)
{
    std::vector<uint8_t> blob(100);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = uint8_t(i * 3);
    // An unknown id reads as size 0, and reading it fails without a log line: a miss is not an
    // error.
    EXPECT_EQ(callback.CacheReadSize(77), 0u);
    std::vector<uint8_t> out(100);
    EXPECT_FALSE(callback.CacheRead(77, out.data(), 100));
    EXPECT_TRUE(logger->lines.empty());

    callback.CacheWrite(77, blob.data(), 100);
    EXPECT_EQ(callback.CacheReadSize(77), 100u);
    ASSERT_TRUE(callback.CacheRead(77, out.data(), 100));
    EXPECT_EQ(out, blob);
    // The size asked for must equal the stored one; 99 against 100 fails and is logged.
    EXPECT_FALSE(callback.CacheRead(77, out.data(), 99));
    EXPECT_TRUE(logger->Has(kLogError, "cacheRead - Size mismatch"));

    const uint8_t shorter[3] = {1, 2, 3};
    // Writing under a used id replaces the blob, size included.
    callback.CacheWrite(77, shorter, 3);
    EXPECT_EQ(callback.CacheReadSize(77), 3u);
}

TEST_F(CallbackTest, CapturesAreRefused)
{
    callback.ScreenShot("shot.png", 4, 4, 16, nullptr, 0, false);
    callback.CaptureBegin(4, 4, 16, 0, false);
    callback.CaptureFrame(nullptr, 0);
    callback.CaptureEnd();
    // One error line per call; the null data is no obstacle.
    ASSERT_EQ(logger->lines.size(), 4u);
    EXPECT_TRUE(logger->Has(kLogError, "screenShot - Unimplemented"));
    EXPECT_TRUE(logger->Has(kLogError, "captureBegin - Unimplemented"));
    EXPECT_TRUE(logger->Has(kLogError, "captureFrame - Unimplemented"));
    EXPECT_TRUE(logger->Has(kLogError, "captureEnd - Unimplemented"));
}

TEST_F(CallbackTest, ProfilerScopesReachTheProfiler)
{
    callback.ProfilerBegin("frame", 0, "r.cpp", 5);
    callback.ProfilerBeginLiteral("submit", 0, "r.cpp", 6);
    callback.ProfilerEnd();
    EXPECT_EQ(profiler->begins, 2);
    EXPECT_EQ(profiler->ends, 1);
    EXPECT_EQ(profiler->lastName, "submit");
    EXPECT_EQ(profiler->lastLine, 6);
}
