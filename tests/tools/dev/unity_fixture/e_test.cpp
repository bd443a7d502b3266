// The same alias as d_test.cpp.
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
