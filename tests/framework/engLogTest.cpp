// The application log: filtering, listeners, line format, the file with its header, and that no
// line is lost to a failed write or a long text.
#include "tests/framework/AppTestSupport.h"

#include <filesystem>
#include <fstream>

namespace
{
// Clock, version, language and application name are fixed here, so every expected line and the
// header can be spelled out as literals in the tests.
class LogTest : public AppFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the lines below change the engine it provides; TearDown
        // goes the other way round and drops the application before the base is torn down.
        AppFixture::SetUp();
        engine.SetClock(2026, 3, 5, 14, 3, 9);
        engine.texts[ENG_VERSION] = u"Tarnex 1.0";
        engine.texts[ENG_LANGUAGE] = u"en";
        app = std::make_unique<RecordingApp>();
        // From here on the file is Quarrymoot.log, the name FileText reads by default.
        log.SetAppName(u"Quarrymoot");
    }
    void TearDown() override
    {
        app.reset();
        AppFixture::TearDown();
    }
    // The name is relative to the test's folder, so a log written to a folder below it is read by
    // passing a path such as "work/Quarrymoot.log".
    std::string FileText(const std::string& name = "Quarrymoot.log") const { return dir.Read(name); }

    std::unique_ptr<RecordingApp> app;
    engLog log{u"engine"};
};

// The date is day, month, year, taken from the clock set in SetUp: (2026, 3, 5) gives 05.03.2026.
// The App line carries the application's own name, not the one given to SetAppName, which shapes
// the file name.
const std::string kHeader = "Log Started (05.03.2026)\n"
                            "Engine version: Tarnex 1.0\n"
                            "App: 'Test App', version 1.2\n"
                            "Language: en\n"
                            "--------------------------------------\n";
} // namespace

TEST_F(LogTest, LineFormatByLevel)
{
    struct Case
    {
        int32_t level;
        const char16_t* line;
    } cases[] = {
        {engLogDebug, u"14:03:09: d text"}, {engLogInfo, u"14:03:09: text"},       {engLogWarning, u"14:03:09: w text"},
        {engLogError, u"14:03:09: e text"}, {engLogCritical, u"14:03:09: c text"},
    };
    for (const Case& c : cases)
    {
        // A new log for each level keeps the buffer down to the one line under test.
        engLog fresh(u"engine");
        fresh.Write(engLogMessage(c.level, u"text"));
        EXPECT_EQ(fresh.GetBuffer(), c.line) << c.level;
    }
    // Turning the time off leaves the level letter in place. WriteText logs at the info level,
    // which has no letter, and the buffer puts a line break between lines but none after the last.
    log.SetTimePrefix(false);
    log.Write(engLogMessage(engLogWarning, "one"));
    log.WriteText("two");
    EXPECT_EQ(log.GetBuffer(), u"w one\ntwo");
}

TEST_F(LogTest, MaskFiltersListenersAndBufferUnlessForced)
{
    LogCollector listener;
    EXPECT_EQ(log.AddListener(&listener), 0);
    // Adding the same listener again answers its existing index, 0. Were it entered twice, each
    // line below would be heard twice and the comparison would fail.
    EXPECT_EQ(log.AddListener(&listener), 0) << "added once";
    // The levels are bits, so the mask is their union; debug and info are left out and must reach
    // neither the listener nor the buffer.
    log.SetLevelMask(engLogWarning | engLogError | engLogCritical);
    log.Write(engLogMessage(engLogDebug, u"debug"));
    log.Write(engLogMessage(engLogInfo, u"info"));
    EXPECT_TRUE(listener.lines.empty());
    EXPECT_TRUE(log.GetBuffer().empty());

    // The second argument passes the line by the mask. Listeners get the bare text with its level,
    // while the buffer gets the time and the level letter in front.
    log.WriteMessage(engLogMessage(engLogDebug, u"forced"), true);
    log.Write(engLogMessage(engLogError, u"error"));
    using L = std::pair<int32_t, std::u16string>;
    EXPECT_EQ(listener.lines, (std::vector<L>{{engLogDebug, u"forced"}, {engLogError, u"error"}}));
    EXPECT_EQ(log.GetBuffer(), u"14:03:09: d forced\n14:03:09: e error");
}

TEST_F(LogTest, NothingIsLoggedWithoutApplication)
{
    // An error is logged as usual while an application exists, so the empty buffer here comes from
    // its absence alone.
    app.reset();
    log.Write(engLogMessage(engLogError, u"lost"));
    EXPECT_TRUE(log.GetBuffer().empty());
}

TEST_F(LogTest, FileNameFromTheApplicationName)
{
    // Letters and digits are kept, while spaces, the colon and the exclamation mark are dropped
    // before ".log" is added. An empty name is accepted and leaves just the extension.
    struct Case
    {
        const char16_t* name;
        const char16_t* file;
    } cases[] = {{u"Quarrymoot", u"Quarrymoot.log"}, {u"My Game: Deluxe 2!", u"MyGameDeluxe2.log"}, {u"", u".log"}};
    for (const Case& c : cases)
    {
        log.SetAppName(c.name);
        EXPECT_EQ(log.GetFileName(), c.file);
        EXPECT_EQ(log.GetFilePath(), Utf8ToWideString(dir.Path() + "/") + c.file);
    }
    // With no user folder to put in front, the path is the bare file name. SetAppName is called
    // again after the change, and the path is read after that.
    engine.texts.erase(ENG_USER_FOLDER);
    log.SetAppName(u"Quarrymoot");
    EXPECT_EQ(log.GetFilePath(), u"Quarrymoot.log");
}

TEST_F(LogTest, HeaderOnceAtTheTopThenAppends)
{
    std::filesystem::path file = dir / "Quarrymoot.log";
    {
        // The inner scope closes the stream, so the old text is on disk before the log touches the
        // file.
        std::ofstream old(file);
        old << "previous run\n";
    }
    log.SaveToFile();
    EXPECT_EQ(FileText(), "previous run\n") << "nothing to write leaves the file alone";

    // The first save that has lines starts the file over, so "previous run" is gone and the header
    // stands at the top; the second save only appends. In the file each line ends with a line
    // break, the last one too.
    log.WriteText("first");
    log.SaveToFile();
    log.Write(engLogMessage(engLogWarning, u"second"));
    log.SaveToFile();
    EXPECT_EQ(FileText(), kHeader + "14:03:09: first\n14:03:09: w second\n");
    EXPECT_TRUE(log.GetBuffer().empty());
}

TEST_F(LogTest, UpdateFlushesAfterTwoSecondsOfWaitingLines)
{
    // Time that passes with nothing waiting does not count. If it did, these five seconds would
    // already be over the limit and the first Update after the text would write the file.
    log.Update(5.0f);
    log.WriteText("waiting");
    log.Update(1.0f);
    // 1.0 + 0.9 = 1.9 seconds, still short of two, so no file exists yet; the next 0.1 reaches the
    // limit.
    log.Update(0.9f);
    EXPECT_FALSE(log.GetBuffer().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "Quarrymoot.log"));
    log.Update(0.1f);
    EXPECT_TRUE(log.GetBuffer().empty());
    EXPECT_EQ(FileText(), kHeader + "14:03:09: waiting\n");
}

TEST_F(LogTest, UnwritableUserFolderFallsBackToTheBareFileName)
{
    // The folder does not exist, so the file cannot be opened there.
    engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir.Path() + "/missing/folder/");
    log.SetAppName(u"Quarrymoot");
    std::filesystem::path previous = std::filesystem::current_path();
    // The bare name is resolved against the working folder, which is moved into the test's folder
    // so that FileText finds the file. It is put back before the expectations, so a failure cannot
    // leave later tests in the wrong place.
    std::filesystem::current_path(dir.Path());
    log.WriteText("here");
    log.SaveToFile();
    std::filesystem::current_path(previous);
    // The failed save also changes the path the log reports, so it names the place really written
    // to.
    EXPECT_EQ(log.GetFilePath(), u"Quarrymoot.log");
    EXPECT_EQ(FileText(), kHeader + "14:03:09: here\n");
}

TEST_F(LogTest, FailedWritesKeepTheLinesForTheNextFlush)
{
    log.WriteText("kept");
    engine.failWritesAfter = 0;
    // Saving must not empty the buffer until the lines have been written.
    log.SaveToFile();
    EXPECT_NE(log.GetBuffer().find(u"14:03:09: kept"), std::u16string::npos);

    // The next flush starts the file over, header first, with every line.
    engine.failWritesAfter = -1;
    log.SaveToFile();
    std::string text = FileText();
    // rfind with position 0 matches only at the very start, so this asks that the file begin with
    // the header and the kept line and lets more text follow.
    EXPECT_EQ(text.rfind(kHeader + "14:03:09: kept\n", 0), 0u) << text;

    // A failed append keeps its lines too.
    log.WriteText("appended");
    engine.failWritesAfter = 3;
    log.SaveToFile();
    // Only the presence of the line is asked for, not that the buffer holds nothing else.
    EXPECT_NE(log.GetBuffer().find(u"14:03:09: appended"), std::u16string::npos);
    engine.failWritesAfter = -1;
    log.SaveToFile();
    EXPECT_NE(FileText().find("14:03:09: appended\n"), std::string::npos);
    EXPECT_TRUE(log.GetBuffer().empty());
}

TEST_F(LogTest, LongLinesReachTheFileWhole)
{
    // Beyond the converters' fixed buffers in both directions, with characters of several bytes.
    std::string narrow;
    // Each round adds 2 + 1 + 4 = 7 bytes of UTF-8 but 1 + 1 + 2 = 4 units of UTF-16, so the text
    // is 63000 bytes and 36000 units long.
    for (int i = 0; i < 9000; ++i)
        narrow += "\xC3\xA9z\xF0\x9F\x99\x82"; // e-acute, z, a character outside the 16-bit plane
    engLogMessage message(engLogInfo, narrow);
    EXPECT_EQ(message.text, Utf8ToWideString(narrow));

    // Without the time in front, the file text is the header followed by exactly the bytes put in.
    log.SetTimePrefix(false);
    log.Write(message);
    // Half of a surrogate pair has no UTF-8 form. It comes out as the replacement character
    // U+FFFD, bytes EF BF BD, and the text on both sides of it survives.
    log.Write(engLogMessage(engLogInfo, std::u16string(u"lone \xD800 surrogate")));
    log.SaveToFile();
    EXPECT_EQ(FileText(), kHeader + narrow + "\nlone \xEF\xBF\xBD surrogate\n");
}

TEST(LogLevels, FromEngineLevels)
{
    // The engine numbers its levels differently: 0 is info and 1 is debug. A number outside 0 to
    // 3, negative ones included, is taken as info.
    struct Case
    {
        int engine;
        int32_t log;
    } cases[] = {{0, engLogInfo},  {1, engLogDebug}, {2, engLogWarning},
                 {3, engLogError}, {7, engLogInfo},  {-1, engLogInfo}};
    for (const Case& c : cases)
        EXPECT_EQ(engLogLevelFromEngine(c.engine), c.log) << c.engine;
}

// The player hears once where the log goes when the user folder cannot take it: to the working
// folder, or, when that cannot either, to the terminal, where nothing waits in memory.
TEST_F(LogTest, AnUnwritableUserFolderIsToldOnceAndTheLogGoesOn)
{
    // A plain file stands where a folder would have to be, so nothing below that path can be
    // opened or created.
    dir.Write("blocker", "a file");
    engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "blocker/folder/");
    const std::string refused = "Test App: the log cannot be written to " + dir / "blocker/folder/Quarrymoot.log";
    const std::string lines = "14:03:09: first\n14:03:09: second\n";
    struct Case
    {
        const char* working;  // the working folder, below the test's folder
        bool gone;            // the working folder is removed while the log runs in it
        std::string terminal; // what the terminal gets
        bool toTerminal;
    } cases[] = {
        {"work", false, refused + "; it goes to Quarrymoot.log in the working folder\n", false},
        {"gone", true,
         refused + " nor to Quarrymoot.log in the working folder; it goes to the standard error stream\n" + kHeader +
             lines,
         true},
    };
    const std::filesystem::path previous = std::filesystem::current_path();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.working);
        std::filesystem::create_directories(dir / c.working);
        std::filesystem::current_path(dir / c.working);
        // On POSIX systems a process may stay in a folder that has been removed, but no file can
        // be created there, so the second choice fails as well.
        if (c.gone)
            std::filesystem::remove(dir / c.working);
        engLog fresh(u"engine");
        fresh.SetAppName(u"Quarrymoot");
        // Capturing starts before the first line is logged, so the notice is caught whichever call
        // prints it.
        testing::internal::CaptureStderr();
        fresh.WriteText("first");
        fresh.SaveToFile();
        fresh.WriteText("second");
        // A second save follows so that a repeated notice would show: the expected terminal text
        // holds it once, and in the "gone" case the header once as well.
        fresh.SaveToFile();
        const std::string terminal = testing::internal::GetCapturedStderr();
        // Restored before the expectations and before the next case.
        std::filesystem::current_path(previous);
        EXPECT_EQ(terminal, c.terminal);
        EXPECT_EQ(fresh.WritesToStandardError(), c.toTerminal);
        EXPECT_TRUE(fresh.GetBuffer().empty());
        if (!c.gone)
        {
            EXPECT_EQ(FileText(std::string(c.working) + "/Quarrymoot.log"), kHeader + lines);
        }
    }
}

TEST_F(LogTest, EchoToTheTerminalTakesWarningsAndAboveWhileOn)
{
    testing::internal::CaptureStderr();
    log.Write(engLogMessage(engLogError, u"before"));
    log.SetEchoToStandardError(true);
    // The values seen in the output are 4, 8 and 16 for warning, error and critical; debug and
    // info stay away from the terminal. An echoed line is the application's name and the text,
    // without time or level letter.
    for (int32_t level : {engLogDebug, engLogInfo, engLogWarning, engLogError, engLogCritical})
        log.Write(engLogMessage(level, u"level " + Utf8ToWideString(std::to_string(level))));
    log.SetEchoToStandardError(false);
    log.Write(engLogMessage(engLogError, u"after"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Test App: level 4\nTest App: level 8\nTest App: level 16\n");
}

TEST_F(LogTest, TheTimePrefixWritesEachClockFieldWithTwoDigitsAtLeast)
{
    // Two digits are the least width, not a limit: 9 becomes 09, while 100 and 255 are written
    // whole. The values are not checked against a real clock's range.
    struct Case
    {
        int hours, minutes, seconds;
        const char16_t* line;
    } cases[] = {
        {0, 0, 0, u"00:00:00: text"},
        {9, 5, 7, u"09:05:07: text"},
        {23, 59, 59, u"23:59:59: text"},
        {100, 10, 255, u"100:10:255: text"},
    };
    for (const Case& c : cases)
    {
        engine.SetClock(2026, 3, 5, c.hours, c.minutes, c.seconds);
        engLog fresh(u"engine");
        fresh.WriteText("text");
        EXPECT_EQ(fresh.GetBuffer(), c.line) << c.hours << ":" << c.minutes << ":" << c.seconds;
    }
}

namespace
{
// Logs a line of its own while the log hands it the first line it hears.
class LoggingListener : public engLog::Listener
{
public:
    // The log is held by reference and not owned, so it must outlive this listener.
    explicit LoggingListener(engLog& log) : m_log(log) {}
    void OnLogMessage(const std::u16string& text, int32_t) override
    {
        // The exact comparison ends the recursion: "inner" comes back to this listener too, and
        // answering it would log without end.
        if (text == u"a line long enough to need storage of its own")
            m_log.WriteText("inner");
    }

private:
    engLog& m_log;
};
} // namespace

TEST_F(LogTest, TextsConvertedForTheLogStayWholeWhenALineIsLoggedMeanwhile)
{
    // The converted text is kept from line to line: a listener that logs while it is handed one,
    // and a short line after a long one, each get exactly their own text.
    LoggingListener logging(log);
    LogCollector heard;
    // The order of adding matters. This listener answers the long line before the next one has
    // heard it, so "inner" goes all the way through first and stands ahead of the long line both
    // in what is heard and in the buffer.
    log.AddListener(&logging);
    log.AddListener(&heard);
    log.SetTimePrefix(false);
    log.WriteText("a line long enough to need storage of its own");
    log.WriteText("short");
    // Five bytes of UTF-8 become three characters. The level letter "e " shows in the buffer only,
    // as listeners get the bare text.
    log.WriteUtf8(engLogError, "\xC3\xA9t\xC3\xA9");
    log.RemoveListener(&logging);
    using L = std::pair<int32_t, std::u16string>;
    EXPECT_EQ(heard.lines, (std::vector<L>{{engLogInfo, u"inner"},
                                           {engLogInfo, u"a line long enough to need storage of its own"},
                                           {engLogInfo, u"short"},
                                           {engLogError, u"\u00E9t\u00E9"}}));
    EXPECT_EQ(log.GetBuffer(), u"inner\na line long enough to need storage of its own\nshort\ne \u00E9t\u00E9");
}
