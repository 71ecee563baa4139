// Names for the cases of parameterised tests, the last argument of
// INSTANTIATE_TEST_SUITE_P:
//   INSTANTIATE_TEST_SUITE_P(Files, BrokenArtTest, ::testing::ValuesIn(kCases), CaseName());
#pragma once

#include <gtest/gtest.h>

#include <string>

// Each case by its `name` member.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

// Names the two cases of an end-to-end test run on a bare X server (false)
// and under a window manager (true).
inline std::string DesktopName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Openbox" : "NoWindowManager";
}
