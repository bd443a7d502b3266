// Defines a helper of the name the others bring in: a batch of its own.
#include <string>

std::string Hex(int value) { return std::to_string(value); }
