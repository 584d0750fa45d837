#pragma once

// Where tests find the files they start from.
//
// tests/fixtures/ holds the tests' own copies of the example tables, images,
// settings files, virtual RAM image and controller file, with the values the
// tests expect. examples/ is the user's: a save in the program may change any
// of its files, so only tests of the examples themselves read it, and they
// take their expectations from what they read.

#include <string>

inline std::string fixturePath(const std::string& name)
{
    return std::string(LUNDRAX_TEST_SOURCE_DIR) + "/tests/fixtures/" + name;
}

inline std::string examplePath(const std::string& name)
{
    return std::string(LUNDRAX_TEST_SOURCE_DIR) + "/examples/" + name;
}
