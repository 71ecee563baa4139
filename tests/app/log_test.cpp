// The log file: truncated by the first line of a run, appended after that,
// each message written as it stands.
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_fixture.h"
#include "base/log.h"

namespace {

class LogTest : public AppFixture {
protected:
    std::string LogText() const { return ReadText(root + "/log/log.txt"); }
};

TEST_F(LogTest, FirstLineOfARunReplacesTheOldLogLaterLinesAppend) {
    {
        std::ofstream old(root + "/log/log.txt");
        old << "a line of the previous run\n";
    }
    SetLogPath("..//log//log.txt");
    EXPECT_TRUE(Log("Init Direct3D: TRUE"));
    EXPECT_TRUE(Log("D3D Initialisiert"));
    EXPECT_EQ(LogText(), loglines::Text({"Init Direct3D: TRUE", "D3D Initialisiert"}));
}

TEST_F(LogTest, MessagesAreWrittenUnchangedUmlautsAsSingleBytes) {
    SetLogPath("..//log//log.txt");
    Log("Eingaben \374berpr\374ft");
    Log(" Objekt(e) Freigegeben");
    Log("100% %s %n %d");  // never read as a format
    EXPECT_EQ(LogText(), loglines::Text({"Eingaben \374berpr\374ft", " Objekt(e) Freigegeben", "100% %s %n %d"}));
}

TEST_F(LogTest, AMissingDirectoryLosesTheLineAndTheNextFirstLineStillTruncates) {
    std::filesystem::rename(root + "/log", root + "/log.away");
    SetLogPath("..//log//log.txt");
    EXPECT_FALSE(Log("lost"));
    std::filesystem::rename(root + "/log.away", root + "/log");
    {
        std::ofstream old(root + "/log/log.txt");
        old << "stale\n";
    }
    // No line of this run has been written yet, so this one truncates.
    EXPECT_TRUE(Log("first"));
    EXPECT_TRUE(Log("second"));
    EXPECT_EQ(LogText(), loglines::Text({"first", "second"}));
}

TEST_F(LogTest, AReadOnlyDirectoryLogsNothing) {
#ifdef _WIN32
    // Windows ignores a folder's read-only attribute for the files in it.
    const bool permissionsStop = false;
#else
    // root writes through permissions.
    const bool permissionsStop = geteuid() != 0;
#endif
    if (permissionsStop) {
        chmod((root + "/log").c_str(), 0555);
        SetLogPath("..//log//log.txt");
    } else {
        // A directory that cannot be written is the same fault as a path
        // below a file, which stands in for it.
        std::ofstream(root + "/log/file") << "x";
        SetLogPath("..//log//file//log.txt");
    }
    EXPECT_FALSE(Log("nowhere"));
    chmod((root + "/log").c_str(), 0755);
}

}  // namespace
