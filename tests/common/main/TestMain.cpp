// Entry of a test program that hosts the tests of several suites: KLV_TEST_SOURCES (file names,
// comma-separated) picks the tests defined in those source files, so that each suite runs as it
// would as a program of its own, while the area's suites compile and link once. Without the
// variable every test runs. A --gtest_filter given as well narrows the choice further; a choice
// that leaves no test fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string_view BaseName(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// GoogleTest's pattern syntax: '*' any text, '?' any one character.
bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        for (size_t skip = 0; skip <= name.size(); ++skip) {
            if (Matches(pattern.substr(1), name.substr(skip))) return true;
        }
        return false;
    }
    return !name.empty() && (pattern[0] == '?' || pattern[0] == name[0]) && Matches(pattern.substr(1), name.substr(1));
}

bool MatchesAny(const std::vector<std::string>& patterns, std::string_view name) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return Matches(pattern, name); });
}

// A --gtest_filter value: "positive:...-negative:...".
class TestFilter {
public:
    explicit TestFilter(std::string_view filter) {
        const size_t dash = filter.find('-');
        m_positive = Split(filter.substr(0, dash), ':');
        if (m_positive.empty()) m_positive.push_back("*");
        if (dash != std::string_view::npos) m_negative = Split(filter.substr(dash + 1), ':');
    }
    bool Passes(std::string_view name) const { return MatchesAny(m_positive, name) && !MatchesAny(m_negative, name); }

private:
    std::vector<std::string> m_positive, m_negative;
};

// The filter that selects the tests of the given source files among those the filter passes.
std::string FilterForSources(const std::vector<std::string>& sources, const TestFilter& filter) {
    std::string chosen;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo& test = *suite.GetTestInfo(j);
            const std::string name = std::string(suite.name()) + "." + test.name();
            const bool fromSource = std::find(sources.begin(), sources.end(), BaseName(test.file())) != sources.end();
            if (fromSource && filter.Passes(name)) chosen += (chosen.empty() ? "" : ":") + name;
        }
    }
    return chosen;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (const char* sources = std::getenv("KLV_TEST_SOURCES"); sources && *sources) {
        const std::string chosen = FilterForSources(Split(sources, ','), TestFilter(GTEST_FLAG_GET(filter)));
        // A suite whose files define no test (a name gone wrong) fails instead of passing empty.
        if (chosen.empty()) {
            std::fprintf(stderr, "KLV_TEST_SOURCES=%s: no test chosen\n", sources);
            return 1;
        }
        GTEST_FLAG_SET(filter, chosen);
    }
    return RUN_ALL_TESTS();
}
