// The field reader of the records that the user-interface messages carry:
// a record names its fields in wire order in its Visit member, and the
// reader reads them one after the other. The reader keeps the first failure
// (CMsgReader) and every later read does nothing; a count above its list's
// room fails with -2 before anything of the list is written.
#pragma once

#include <cstddef>

#include "net/protocol/msgio.h"
#include "net/protocol/notify_datalist.h"

// Reads the fields a record's Visit names, in order; the reader keeps the
// first failure and every later read does nothing.
struct FieldReader {
    CMsgReader& in;

    void Read(BYTE& v) { in.Byte(v); }
    void Read(signed char& v) { in.Byte(v); }
    void Read(WORD& v) { in.Word(v); }
    void Read(SHORT& v) { in.Short(v); }
    void Read(DWORD& v) { in.Dword(v); }
    void Read(LONG& v) { in.Long(v); }

    template <class T, std::size_t N>
    void Read(T (&values)[N])
    {
        for (T& v : values) Read(v);
    }

    template <class T>
    requires requires(T& t, FieldReader& r) { t.Visit(r); }
    void Read(T& record) { record.Visit(*this); }

    // Records whose layout depends on what they read read themselves.
    template <class T>
    requires requires(T& t, CMsgReader& r) { t.ReadFrom(r); }
    void Read(T& record) { record.ReadFrom(in); }

    template <class T, int N>
    void Read(SDataListOf<T, N>& list)
    {
        int n = 0;
        if (!in.Count8(n, N, -2)) return;
        list.m_byCount = BYTE(n);
        for (int i = 0; i < n && in.Ok(); ++i) Read(list.m_items[i]);
    }

    template <class T, int N>
    void Read(SDataListSignedOf<T, N>& list)
    {
        signed char n = 0;
        if (!in.Byte(n)) return;
        if (n > N) {
            in.Fail(-2);
            return;
        }
        list.m_nCount = n;
        for (int i = 0; i < n && in.Ok(); ++i) Read(list.m_items[i]);
    }

    template <int N>
    void Read(SDataListBytes<N>& bytes)
    {
        int size = 0;
        if (in.Block(bytes.m_by, N, &size)) bytes.m_bySize = BYTE(size);
    }

    template <int N>
    void Read(SDataListText<N>& text)
    {
        in.Text(text.m_szText, N);
    }

    template <int N>
    void Read(SDataListDwords<N>& array)
    {
        int n = 0;
        if (in.DwordArray(array.m_dwValue, N, &n)) array.m_dwCount = DWORD(n);
    }

    template <int N>
    void Read(SDataListWords<N>& array)
    {
        int n = 0;
        if (in.WordArray(array.m_wValue, N, &n)) array.m_byCount = BYTE(n);
    }

    void Read(SSixSlotBlock& block)
    {
        if (!in.Byte(block.m_byPresence)) return;
        for (int i = 0; i < 6; ++i) {
            if (!(block.m_byPresence & (1 << i))) continue;
            SSixSlotBlock::SSlot& s = block.m_slot[i];
            Fields(s.m_dw1, s.m_by2, s.m_w3, s.m_by4, s.m_dw5, s.m_by6);
            for (auto& pair : s.m_pair7) Fields(pair.m_w1, pair.m_by2);
        }
    }

    template <class... T>
    void Fields(T&... fields)
    {
        (Read(fields), ...);
    }
};
