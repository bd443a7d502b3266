// Brings in a helper of the same name from elsewhere: clashes with a_test.cpp.
#include "other.h"

using other::Hex;
