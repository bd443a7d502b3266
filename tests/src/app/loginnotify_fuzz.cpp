// Fuzz target of the application's handling of login-phase messages: records
// go through the socket's login switch to the application (world entries and
// counts, the end of the list, version update notices with their data blocks
// and the server text they carry), and the server text is split into lines at
// the end. Input layout: byte 0 picks the code page, byte 1 the second key of
// the version check; then records, each behind a 16-bit big-endian length. A
// version notice whose first key is 0 stands for this client's product code,
// so that seeds reach the update record whatever the code page. The
// application is made once; each input starts from an empty world list,
// server text and update list.
#include <cstdint>
#include <vector>

#include "app/ryonlineapp.h"
#include "net/tern/loginphase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > (1 << 16)) return 0;
    static const UINT kCodePages[] = {932, 949, 950, 1252};
    static CRyOnlineApp* const app = new CRyOnlineApp;
    app->SetCodePage(kCodePages[data[0] % 4]);
    app->ResetWorldList(0);
    if (!app->AllocServerText()) return 0;
    app->QueueVersionCheckOne(data[1]);
    const DWORD product = app->GetProductCode();

    std::vector<BYTE> record;
    for (std::size_t pos = 2; pos + 2 <= size;) {
        std::size_t length = std::size_t(data[pos]) << 8 | data[pos + 1];
        pos += 2;
        if (length > size - pos) length = size - pos;
        record.assign(data + pos, data + pos + length);
        pos += length;
        if (record.size() >= 5 && record[0] == 34 && !record[1] && !record[2] && !record[3] && !record[4]) {
            record[1] = BYTE(product >> 24);
            record[2] = BYTE(product >> 16);
            record[3] = BYTE(product >> 8);
            record[4] = BYTE(product);
        }
        if (!record.empty()) app->GetSocket()->OnLoginMessage(record.data(), int(record.size()));
    }
    CArray<CStringA, const CStringA&> lines;
    app->SplitServerText(lines);
    int total = 0;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) total += lines[i].GetLength();
    if (total > app->GetServerTextLength()) __builtin_trap();
    return 0;
}
