// The event bus stops of data file 23: places in a field to which scripted
// events walk characters. A plain file: a 32-bit record count (never 0),
// then per record the stop id, the area id, x, z and the direction, each a
// little-endian 32-bit value.
#pragma once

#include <map>
#include <string>

#include "win32/windef.h"

class CDataEventBusStop {
public:
    CDataEventBusStop() = default;
    CDataEventBusStop(DWORD id, LONG areaId, LONG direction, LONG x, LONG z)
        : m_dwId(id), m_lAreaId(areaId), m_lDirection(direction), m_lX(x), m_lZ(z)
    {}

    // Only the low byte of the direction counts: a signed 2-degree step.
    signed char GetDirectionByte() const { return static_cast<signed char>(m_lDirection & 0xFF); }

    DWORD m_dwId = 0;
    // The area (field) in which the stop lies.
    LONG m_lAreaId = 0;
    LONG m_lDirection = 0;
    // Server map coordinates.
    LONG m_lX = 0;
    LONG m_lZ = 0;
};

class CDataEventBusStopTable {
public:
    CDataEventBusStopTable() = default;
    ~CDataEventBusStopTable() { Release(); }
    CDataEventBusStopTable(const CDataEventBusStopTable&) = delete;
    CDataEventBusStopTable& operator=(const CDataEventBusStopTable&) = delete;

    // Reads the file at path; 1 on success. A missing or empty file, a count
    // of 0, or a file shorter than its count says fails (0); the records read
    // before the end of the data stay. A later record with an id already in
    // the table replaces the earlier one.
    BOOL Load(const std::string& path);
    // Reads the same layout from memory.
    BOOL LoadFromMemory(const BYTE* data, DWORD size);
    // The stop of an id, or nullptr.
    const CDataEventBusStop* Lookup(DWORD id) const;
    // Deletes every record.
    void Release();

    int GetCount() const { return static_cast<int>(m_map.size()); }

private:
    std::map<DWORD, CDataEventBusStop> m_map;
};
