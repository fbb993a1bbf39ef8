// The test framework, parsed once for every test program of a layer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
