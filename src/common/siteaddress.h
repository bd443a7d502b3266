// The "host:port" text that names a server: the login site of the profile,
// the installer's --site and the launcher's --server all read it here, so a
// port is refused the same way everywhere.
#pragma once

#include <string>
#include <string_view>

// A port text: decimal digits (blanks around them allowed) of a number from
// 1 to 65535. Otherwise false, port unchanged, and why says what is wrong
// ("the port \"99999\" is not a number from 1 to 65535").
bool ParseServerPort(std::string_view text, int& port, std::string& why);

// "host:port": blanks around the whole are dropped; the host is the text
// before the first ':' (blanks at its end dropped), the port the text after
// it up to a second ':', if any. A text without ':' is a host alone (port
// unchanged, hasPort false); an empty port text is no port either. False
// (why says what) for an empty host or a port that ParseServerPort refuses.
bool ParseServerAddress(std::string_view text, std::string& host, int& port, bool& hasPort, std::string& why);
