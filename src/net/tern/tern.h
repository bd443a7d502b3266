// The network middleware in one include: marshalling primitives, buffers and
// pools, logging, connections with their record framings, TCP contexts and
// the heartbeat.
#pragma once

#include "net/tern/tern_buffer.h"
#include "net/tern/tern_connection.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_marshal.h"
#include "net/tern/tern_tcp.h"
