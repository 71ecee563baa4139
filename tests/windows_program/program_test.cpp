// The Windows program as it ships (the package's bin\vantora3.exe), read
// with the cross binutils: a 64-bit GUI program that needs nothing but the
// system's own DLLs, carrying its icon, its manifest and its version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "wine_harness.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ShippedProgram() { return win::Setting("V3_WINDOWS_STAGE") + "/bin/vantora3.exe"; }

// What a binutils tool prints about the program ("" when it fails).
std::string ToolOutput(const char* setting, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {win::Setting(setting)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return e2e::CaptureOutput("", argv);
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(win::Setting("V3_WINDOWS_STAGE").empty())
            << "run through the Windows build's ctest (scripts/test-windows), which says where the program is";
        ASSERT_TRUE(e2e::FileExists(ShippedProgram())) << ShippedProgram();
    }
};

// The DLLs every Windows has, from the system's own folder; nothing a
// player would have to find and put beside the program.
bool IsSystemDll(const std::string& dll) {
    static const char* const kSystem[] = {"kernel32.dll",      "user32.dll",    "gdi32.dll",     "d3d9.dll",
                                          "xaudio2_9.dll",     "xaudio2_8.dll", "xinput1_4.dll", "xinput9_1_0.dll",
                                          "windowscodecs.dll", "ole32.dll",     "oleaut32.dll",  "winmm.dll",
                                          "shell32.dll",       "advapi32.dll",  "shlwapi.dll",   "dwmapi.dll",
                                          "imm32.dll",         "version.dll",   "msvcrt.dll",    "ucrtbase.dll"};
    const std::string name = Lower(dll);
    // The universal C runtime's API sets.
    if (name.rfind("api-ms-win-crt-", 0) == 0) return true;
    return std::find(std::begin(kSystem), std::end(kSystem), name) != std::end(kSystem);
}

TEST_F(Program, ImportsOnlyTheSystemsOwnDlls) {
    const std::string headers = ToolOutput("V3_WINDOWS_OBJDUMP", {"-p", ShippedProgram()});
    ASSERT_FALSE(headers.empty());
    EXPECT_NE(headers.find("file format pei-x86-64"), std::string::npos) << "not a 64-bit Windows program";
    std::vector<std::string> dlls;
    std::istringstream in(headers);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("DLL Name: ");
        if (at != std::string::npos) dlls.push_back(line.substr(at + 10));
    }
    // The reader sees the imports at all: every program imports kernel32.
    ASSERT_NE(std::find_if(dlls.begin(), dlls.end(), [](const std::string& d) { return Lower(d) == "kernel32.dll"; }),
              dlls.end())
        << headers;
    std::string all;
    for (const std::string& dll : dlls) {
        all += " " + dll;
        EXPECT_TRUE(IsSystemDll(dll)) << dll << " is no DLL of the system's: a player would have to put it beside "
                                      << "the program";
    }
    std::printf("imports:%s\n", all.c_str());
}

TEST_F(Program, IsAGuiProgramWithItsIconManifestAndVersion) {
    const std::string headers = ToolOutput("V3_WINDOWS_OBJDUMP", {"-p", ShippedProgram()});
    EXPECT_NE(headers.find("(Windows GUI)"), std::string::npos) << "a console program opens a console window";

    const std::string resources = ToolOutput("V3_WINDOWS_WINDRES", {"-i", ShippedProgram(), "-O", "rc"});
    ASSERT_FALSE(resources.empty());

    // The first icon group (the one Explorer shows) holds the icon file's
    // pictures: its sizes, and its pictures' lengths.
    const size_t group = resources.find("1 14 /* RT_GROUP_ICON */");
    ASSERT_NE(group, std::string::npos) << "no icon";
    const std::string ico = e2e::ReadFile(V3_WINDOWS_ICON);
    ASSERT_GT(ico.size(), 6u);
    const int pictures = static_cast<unsigned char>(ico[4]);
    EXPECT_NE(resources.find("Has " + std::to_string(pictures) + " elements", group), std::string::npos);
    for (int i = 0; i < pictures; ++i) {
        const size_t entry = 6 + 16 * static_cast<size_t>(i);
        const unsigned size = static_cast<unsigned char>(ico[entry]);
        uint32_t length = 0;
        for (int b = 3; b >= 0; --b) length = length << 8 | static_cast<unsigned char>(ico[entry + 8 + b]);
        char element[96];
        std::snprintf(element, sizeof(element), "\"\\%03o\\%03o\\000\\000\", 1, 32, 0x%xL, %d", size, size, length,
                      i + 1);
        EXPECT_NE(resources.find(element, group), std::string::npos) << "icon picture " << i + 1 << ": " << element;
    }

    // The manifest: the player's own rights, the systems it knows, sharp on
    // every monitor, UTF-8 file names.
    const size_t manifest = resources.find("1 24 /* RT_MANIFEST */");
    ASSERT_NE(manifest, std::string::npos) << "no manifest";
    const std::string text = resources.substr(manifest);
    for (const char* wanted :
         {"level=\"\"asInvoker\"\"", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
          ">PerMonitorV2, PerMonitor</dpiAwareness>", ">true/pm</dpiAware>", ">UTF-8</activeCodePage>"}) {
        EXPECT_NE(text.find(wanted), std::string::npos) << "the manifest lacks " << wanted;
    }

    // The version, the project's.
    std::string version = V3_VERSION;
    std::string quad = version;
    std::replace(quad.begin(), quad.end(), '.', ',');
    size_t at = 0;
    while ((at = quad.find(',', at)) != std::string::npos) quad.replace(at++, 1, ", ");
    EXPECT_NE(resources.find(" FILEVERSION " + quad + ", 0\n"), std::string::npos);
    EXPECT_NE(resources.find(" PRODUCTVERSION " + quad + ", 0\n"), std::string::npos);
    EXPECT_NE(resources.find("VALUE \"FileVersion\", \"" + version + "\""), std::string::npos);
    EXPECT_NE(resources.find("VALUE \"ProductVersion\", \"" + version + "\""), std::string::npos);
    EXPECT_NE(resources.find("VALUE \"ProductName\", \"" V3_PRODUCT_NAME "\""), std::string::npos);
    EXPECT_NE(resources.find("VALUE \"CompanyName\", \"" V3_PUBLISHER "\""), std::string::npos);
    EXPECT_NE(resources.find("VALUE \"OriginalFilename\", \"vantora3.exe\""), std::string::npos);
}

}  // namespace
