// Declares an alias that e_test.cpp declares the same.
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
