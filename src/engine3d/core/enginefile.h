// The engine reads its files through the data layer's file family: IFile
// with its disk, memory and byte-range files (data/datafile.h).
#pragma once

#include "data/datafile.h"
