// An alias of the same name for another type: not beside d_test.cpp.
#include <string>

using Bytes = std::string;
