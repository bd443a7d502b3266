// The class library core in one include: objects and run-time classes,
// strings, exceptions, collections, archives, files and worker threads.
#pragma once

#include "mfc/object.h"
#include "mfc/string.h"
#include "mfc/exceptions.h"
#include "mfc/archive.h"
#include "mfc/collections.h"
#include "mfc/file.h"
#include "mfc/resource.h"
#include "mfc/winthread.h"
