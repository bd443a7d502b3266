// A test game server script for the company member list: every member
// request answered with all twenty members (company id 1 leads, company
// "CO"), names "A" and details "B" with value A = 10 x id and the bytes 1
// to 8 in wire fields 6 to 13.
#pragma once

#include <cstdio>
#include <string>

inline std::string MemberScript()
{
    auto hex32 = [](int v) {
        char b[16];
        std::snprintf(b, sizeof b, "%02X %02X %02X %02X ", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF,
                      v & 0xFF);
        return std::string(b);
    };
    std::string ids = "14 04 {serial} 00 01 " + hex32(1) + "00 14 ";
    std::string names = "14 05 {serial} 00 01 14 ";
    std::string details = "14 06 {serial} 00 01 14 ";
    for (int i = 1; i <= 20; ++i) {
        ids += hex32(i);
        names += hex32(i) + "01 41 ";
        details += hex32(i) + "01 42 00 00 " + hex32(i * 10) + "01 02 03 04 05 06 07 08 ";
    }
    ids += "1E 00 05 02 43 4F";
    return "on 20/4 : " + ids + "\non 20/5 : " + names + "\non 20/6 : " + details + "\n";
}
