// User-interface requests' answers (17), user-interface notifications and action answers (109) and user notifications (111).
// The decoders are in ui_answers.cpp and ui_notify.cpp.
#include "net/protocol/rysocket.h"
