// The same using-declaration as a_test.cpp: both may share a batch.
#include "support.h"

using support::Hex;
