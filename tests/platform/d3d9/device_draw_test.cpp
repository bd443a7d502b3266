// Drawing into the frame description: what each draw read, buffer locks and
// their discard semantics, validation of ranges and per-frame statistics.
#include <cstring>

#include "d3d9_fixture.h"

namespace {

using d3d9test::DeviceTest;

// Three packed floats, 12 bytes, matching the D3DFVF_XYZ format set in SetUp. The tests use
// sizeof(Vertex) as the stream stride and in their byte arithmetic, so a new field would have to
// change the FVF too.
struct Vertex {
    float x, y, z;
};

class DeviceDrawTest : public DeviceTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use dev_ and recorder_.
        DeviceTest::SetUp();
        dev_->SetFVF(D3DFVF_XYZ);
        ASSERT_EQ(dev_->BeginScene(), D3D_OK);
        // Cleared last, so the set-up calls above leave nothing in the frame. The tests index
        // draws from 0 and compare whole-frame counters, which relies on this.
        recorder_->Clear();
    }
    void TearDown() override
    {
        // Expects an open scene, so a test that ends the scene itself has to begin another before
        // it returns.
        dev_->EndScene();
        DeviceTest::TearDown();
    }

    // Writes from the start of the buffer with x = base + i, so Fill(vb, 10, 3) leaves x at 10, 11
    // and 12 and a later read can tell which write it sees. A failed ASSERT here returns from the
    // helper alone; the calling test carries on.
    void Fill(IDirect3DVertexBuffer9* vb, float base, UINT count, DWORD flags = 0)
    {
        void* p = nullptr;
        ASSERT_EQ(vb->Lock(0, count * sizeof(Vertex), &p, flags), D3D_OK);
        auto* v = static_cast<Vertex*>(p);
        for (UINT i = 0; i < count; ++i) v[i] = {base + i, 0, 0};
        vb->Unlock();
    }
};

// Compares the n bytes at p with the whole storage behind r, ignoring the part of it the draw
// read. That answers whether both share one block of memory. The ranges are half-open, so blocks
// that merely touch do not overlap.
bool Overlaps(const void* p, std::size_t n, const d3d9sim::ByteRange& r)
{
    const auto* a = static_cast<const std::uint8_t*>(p);
    const std::uint8_t* begin = r.data->data();
    const std::uint8_t* end = begin + r.data->size();
    return a < end && begin < a + n;
}

TEST_F(DeviceDrawTest, DiscardNeverReturnsMemoryARecordedDrawHolds)
{
    IDirect3DVertexBuffer9* vb =
        MakeVertexBuffer(3 * sizeof(Vertex) * 4, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
    dev_->SetStreamSource(0, vb, 0, sizeof(Vertex));
    // The bases are 0, 10, 20 and 30, so if a later discard handed back memory of an earlier draw,
    // that draw would show the wrong tens below.
    for (int round = 0; round < 4; ++round) {
        Fill(vb, 10.0f * round, 3, D3DLOCK_DISCARD);
        ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    }
    const auto& draws = Frame().draws;
    ASSERT_EQ(draws.size(), 4u);
    for (int round = 0; round < 4; ++round) {
        // Each draw still sees what was written before it.
        const auto* v = reinterpret_cast<const Vertex*>(draws[round].streams[0].bytes());
        EXPECT_EQ(v[0].x, 10.0f * round);
        EXPECT_EQ(v[2].x, 10.0f * round + 2);
    }
    // Size 0 locks the whole buffer. All four draws are still in the current frame, so the new
    // pointer must lie outside the storage of each of them.
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
    for (const auto& d : draws) EXPECT_FALSE(Overlaps(p, 3 * sizeof(Vertex), d.streams[0]));
    vb->Unlock();
    // Four discards from the rounds and the one just above.
    EXPECT_EQ(Frame().stats.discardLocks, 5u);
    vb->Release();
}

TEST_F(DeviceDrawTest, NoOverwriteAppendsInPlaceAndPlainLockKeepsRecordedBytes)
{
    IDirect3DVertexBuffer9* vb =
        MakeVertexBuffer(6 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
    dev_->SetStreamSource(0, vb, 0, sizeof(Vertex));
    Fill(vb, 1.0f, 3, D3DLOCK_DISCARD);
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    void* p = nullptr;
    // Bytes 36 to 71, right behind the three vertices already drawn. The first draw read bytes 0
    // to 35, yet Overlaps looks at its whole storage, so testing a single byte at p is enough.
    ASSERT_EQ(vb->Lock(3 * sizeof(Vertex), 3 * sizeof(Vertex), &p, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_TRUE(Overlaps(p, 1, Frame().draws[0].streams[0])) << "no-overwrite appends to the same memory";
    vb->Unlock();
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3D_OK);
    // Start vertex 3 times 12 bytes gives 36: a recorded range begins at the first vertex the draw
    // reads, not at the start of the buffer.
    EXPECT_EQ(Frame().draws[1].streams[0].offset, 3 * sizeof(Vertex));

    // A plain lock overwriting drawn vertices leaves the recorded draws intact.
    Fill(vb, 100.0f, 3, 0);
    // The buffer's first x is now 100. Reading 1 here shows that the recorded draw does not share
    // the memory that was rewritten.
    const auto* v = reinterpret_cast<const Vertex*>(Frame().draws[0].streams[0].bytes());
    EXPECT_EQ(v[0].x, 1.0f);
    vb->Release();
}

TEST_F(DeviceDrawTest, IndexedDrawsRecordIndicesOfBothSizes)
{
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(8 * sizeof(Vertex));
    Fill(vb, 0.0f, 8);
    dev_->SetStreamSource(0, vb, 0, sizeof(Vertex));
    struct Case {
        D3DFORMAT format;
        UINT size;
    };
    for (const Case c : {Case{D3DFMT_INDEX16, 2}, Case{D3DFMT_INDEX32, 4}}) {
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(dev_->CreateIndexBuffer(6 * c.size, D3DUSAGE_WRITEONLY, c.format, D3DPOOL_MANAGED, &ib, nullptr),
                  D3D_OK);
        // The lowest index is 2 and the highest 5, so a minimum of 2 with 4 vertices declares
        // exactly the range in use.
        const std::uint32_t indices[] = {2, 3, 4, 4, 3, 5};
        void* p = nullptr;
        ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
        for (int i = 0; i < 6; ++i) {
            if (c.size == 2) {
                // Narrowed to a 16-bit value first, so that the two bytes copied hold the index
                // itself whatever the byte order.
                const auto v = static_cast<std::uint16_t>(indices[i]);
                std::memcpy(static_cast<std::uint8_t*>(p) + i * 2, &v, 2);
            } else {
                std::memcpy(static_cast<std::uint8_t*>(p) + i * 4, &indices[i], 4);
            }
        }
        ib->Unlock();
        dev_->SetIndices(ib);
        // The arguments after the type are base vertex 1, minimum index 2, 4 vertices, start index
        // 0 and 2 triangles. Two triangles read 6 indices, which take 12 or 24 bytes depending on
        // the format.
        ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 2, 4, 0, 2), D3D_OK);
        // The second pass adds its draw to the same frame, so the newest one is looked up instead
        // of index 0.
        const auto& d = Frame().draws.back();
        EXPECT_EQ(d.indexFormat, c.format);
        EXPECT_EQ(d.indexCount, 6u);
        EXPECT_EQ(d.indices.size, 6u * c.size);
        // Base vertex 1 and min index 2: the draw reads vertices 3 to 6.
        EXPECT_EQ(d.streams[0].offset, 3 * sizeof(Vertex));
        EXPECT_EQ(d.streams[0].size, 4 * sizeof(Vertex));
        // An index outside the declared range is refused.
        EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 0, 2), D3DERR_INVALIDCALL);
        dev_->SetIndices(nullptr);
        ib->Release();
    }
    vb->Release();
}

// A range of indices checked once is not read again by the next draw of it;
// every lock that may write the buffer must make the next draw check anew.
TEST_F(DeviceDrawTest, IndicesWrittenOutOfRangeAfterACheckedDrawAreRefused)
{
    // Four vertices make 3 the highest index that fits and 4 the first that does not; the writes
    // below switch between these two.
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(4 * sizeof(Vertex));
    Fill(vb, 0.0f, 4);
    dev_->SetStreamSource(0, vb, 0, sizeof(Vertex));
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev_->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib,
                                      nullptr),
              D3D_OK);
    dev_->SetIndices(ib);
    // Rewrites all six indices but varies just the last, which belongs to the second triangle. The
    // first triangle stays 0, 1, 2 and remains drawable after either write. The lambda copies the
    // ib pointer, so the buffer has to exist before this line.
    auto write = [ib](DWORD flags, std::uint16_t last) {
        const std::uint16_t indices[6] = {0, 1, 2, 2, 1, last};
        void* p = nullptr;
        ASSERT_EQ(ib->Lock(0, sizeof indices, &p, flags), D3D_OK);
        std::memcpy(p, indices, sizeof indices);
        ib->Unlock();
    };
    // Each kind of lock goes through a valid write and then an invalid one. The next pass starts
    // with a valid write again, so a refusal remembered from the previous pass would fail too.
    for (const DWORD flags : {DWORD{0}, DWORD{D3DLOCK_DISCARD}, DWORD{D3DLOCK_NOOVERWRITE}}) {
        SCOPED_TRACE(flags);
        write(flags, 3);
        // Twice: the second draw finds the range checked.
        ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        // The same range with a narrower declared range, and a part of it.
        EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL);
        EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
        write(flags, 4);
        // The declared range is 0 to 3 and the last index is now 4. Declaring five vertices covers
        // that index, but then the range exceeds the four in the buffer.
        EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
        EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 5, 0, 2), D3DERR_INVALIDCALL)
            << "past the vertex buffer";
        EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    }
    dev_->SetIndices(nullptr);
    ib->Release();
    vb->Release();
}

TEST_F(DeviceDrawTest, DrawsOutsideTheirBuffersAreRefused)
{
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(6 * sizeof(Vertex));
    struct Case {
        D3DPRIMITIVETYPE type;
        UINT start, count;
        HRESULT result;
    };
    // Start plus the vertices needed may not exceed the six in the buffer. A list needs 3 per
    // triangle, so two from vertex 1 end at 7. A strip needs count + 2: 4 triangles take 6, 5 take
    // 7. One line from 4 ends at exactly 6, and a point at 6 is already past the end. A count of
    // zero and type 7, one beyond the last primitive type, are refused as well.
    const Case cases[] = {
        {D3DPT_TRIANGLELIST, 0, 2, D3D_OK},
        {D3DPT_TRIANGLELIST, 1, 2, D3DERR_INVALIDCALL},
        {D3DPT_TRIANGLESTRIP, 0, 4, D3D_OK},
        {D3DPT_TRIANGLESTRIP, 0, 5, D3DERR_INVALIDCALL},
        {D3DPT_LINESTRIP, 4, 1, D3D_OK},
        {D3DPT_POINTLIST, 6, 1, D3DERR_INVALIDCALL},
        {D3DPT_TRIANGLELIST, 0, 0, D3DERR_INVALIDCALL},
        {static_cast<D3DPRIMITIVETYPE>(7), 0, 1, D3DERR_INVALIDCALL},
    };
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "no stream set";
    dev_->SetStreamSource(0, vb, 0, sizeof(Vertex));
    for (const auto& c : cases)
        EXPECT_EQ(dev_->DrawPrimitive(c.type, c.start, c.count), c.result)
            << c.type << " " << c.start << " " << c.count;
    // The three accepted rows of the table; refused draws are not counted.
    EXPECT_EQ(Frame().stats.drawCalls, 3u);
    dev_->EndScene();
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "outside a scene";
    // Reopened for the EndScene in TearDown.
    dev_->BeginScene();
    vb->Release();
}

TEST_F(DeviceDrawTest, UserPointerDrawsCopyTheirDataAndUnsetStreamZero)
{
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(3 * sizeof(Vertex));
    dev_->SetStreamSource(0, vb, 0, sizeof(Vertex));
    Vertex quad[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    // Changes the caller's array after the draw. The recorded x must still be 0, which holds only
    // if the draw took a copy of the vertices.
    quad[0].x = 99.0f;
    const auto& d = Frame().draws.back();
    EXPECT_EQ(d.kind, d3d9sim::DrawRecord::kPrimitiveUP);
    EXPECT_EQ(d.vertexCount, 4u);
    EXPECT_EQ(reinterpret_cast<const Vertex*>(d.streams[0].bytes())[0].x, 0.0f);
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset, stride;
    // Stream 0 held vb before the draw. Code that mixes both kinds of draw has to set the stream
    // again after a user-pointer draw.
    dev_->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr);

    const std::uint16_t idx[] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, quad, sizeof(Vertex)),
              D3D_OK);
    EXPECT_EQ(Frame().draws.back().indices.size, sizeof idx);
    // The same indices with three declared vertices: index 3 falls outside 0 to 2.
    EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 2, idx, D3DFMT_INDEX16, quad, sizeof(Vertex)),
              D3DERR_INVALIDCALL);
    vb->Release();
}

TEST_F(DeviceDrawTest, DeclarationsDecideWhichStreamsADrawReads)
{
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(dev_->CreateVertexDeclaration(elements, &decl), D3D_OK);
    UINT n = 0;
    // With a null array the call reports just the element count. The end marker is included, so
    // two elements give 3.
    decl->GetDeclaration(nullptr, &n);
    EXPECT_EQ(n, 3u);
    IDirect3DVertexBuffer9* positions = MakeVertexBuffer(3 * 12);
    IDirect3DVertexBuffer9* colours = MakeVertexBuffer(3 * 4);
    dev_->SetVertexDeclaration(decl);
    // Starts at 1 so that the 0 must come from GetFVF: setting a declaration that was not made
    // from an FVF clears the FVF.
    DWORD fvf = 1;
    dev_->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0u);
    dev_->SetStreamSource(0, positions, 0, 12);
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "stream 1 is missing";
    dev_->SetStreamSource(1, colours, 0, 4);
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    const auto& d = Frame().draws.back();
    ASSERT_EQ(d.streams.size(), 2u);
    // streams and streamNumbers run in parallel: entry i of the first was bound to the device
    // stream named by entry i of the second.
    EXPECT_EQ(d.streamNumbers[1], 1u);
    EXPECT_EQ(d.streams[1].size, 12u);
    EXPECT_EQ(d.declaration, d3d9sim::ObjectId(decl));
    // Three positions of 12 bytes and three colours of 4. The draw refused for its missing stream
    // adds nothing.
    EXPECT_EQ(Frame().stats.vertexBytes, 36u + 12u);
    // Unbinds the colours and replaces the declaration before the test gives up its own
    // references.
    dev_->SetStreamSource(1, nullptr, 0, 0);
    dev_->SetFVF(D3DFVF_XYZ);
    decl->Release();
    positions->Release();
    colours->Release();
}

TEST_F(DeviceDrawTest, FrameRecordsTexturesAndStatistics)
{
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(3 * sizeof(Vertex));
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    dev_->SetStreamSource(0, vb, 0, sizeof(Vertex));
    dev_->SetTexture(1, tex);
    dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    dev_->DrawPrimitive(D3DPT_POINTLIST, 0, 3);
    const auto& f = Frame();
    ASSERT_EQ(f.draws.size(), 2u);
    // The index into textures is the stage the texture was set on, here 1.
    EXPECT_EQ(f.draws[0].textures[1], d3d9sim::ObjectId(tex));
    EXPECT_EQ(f.draws[0].fvf, static_cast<DWORD>(D3DFVF_XYZ));
    // No render target was set, so the draw must name the back buffer. GetBackBuffer adds a
    // reference, which is released once the ids are compared.
    IDirect3DSurface9* bb = nullptr;
    dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    EXPECT_EQ(f.draws[0].renderTarget, d3d9sim::ObjectId(bb));
    EXPECT_EQ(f.draws[0].viewport.Width, 640u);
    bb->Release();
    EXPECT_EQ(f.stats.drawCalls, 2u);
    // One triangle and three points make 4 primitives, and 3 + 3 vertices make 6.
    EXPECT_EQ(f.stats.primitives, 4u);
    EXPECT_EQ(f.stats.vertices, 6u);
    EXPECT_EQ(f.stats.textureChanges, 1u);
    // Commands keep the order of the calls, draws point into the draw list.
    EXPECT_EQ(f.commands.back().op, d3d9sim::Op::Draw);
    EXPECT_EQ(f.commands.back().draw, 1u);
    dev_->SetTexture(1, nullptr);
    tex->Release();
    vb->Release();
}

TEST_F(DeviceDrawTest, LocksOnTexturesFollowTheirPool)
{
    struct Case {
        D3DPOOL pool;
        DWORD usage;
        HRESULT lock;
    };
    // Managed and system-memory textures can be locked as they are; in the default pool the result
    // depends on the dynamic usage.
    const Case cases[] = {
        {D3DPOOL_MANAGED, 0, D3D_OK},
        {D3DPOOL_SYSTEMMEM, 0, D3D_OK},
        {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, D3D_OK},
        {D3DPOOL_DEFAULT, 0, D3DERR_INVALIDCALL},
        {D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        IDirect3DTexture9* tex = nullptr;
        // Zero levels asks for the full mip chain, which gives the lock below a level 1 of 32 x
        // 16.
        ASSERT_EQ(dev_->CreateTexture(64, 32, 0, c.usage, D3DFMT_R5G6B5, c.pool, &tex, nullptr), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(tex->LockRect(1, &lr, nullptr, 0), c.lock) << c.pool << " " << c.usage;
        if (c.lock == D3D_OK) {
            EXPECT_EQ(lr.Pitch, 64);  // level 1: 32 pixels of 2 bytes
            EXPECT_EQ(tex->LockRect(1, &lr, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
            EXPECT_EQ(tex->UnlockRect(1), D3D_OK);
        }
        // Refused in every row: the level was either unlocked just above or never locked.
        EXPECT_EQ(tex->UnlockRect(1), D3DERR_INVALIDCALL);
        tex->Release();
    }
    // Pitches and sub-rectangles of block formats count in 4 x 4 blocks.
    IDirect3DTexture9* dxt = nullptr;
    ASSERT_EQ(dev_->CreateTexture(64, 64, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &dxt, nullptr), D3D_OK);
    D3DLOCKED_RECT whole, part;
    ASSERT_EQ(dxt->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    // whole.pBits is kept past the unlock for the pointer difference below, which relies on the
    // next lock returning the same memory.
    dxt->UnlockRect(0);
    // 64 pixels are 16 blocks across, and a DXT5 block takes 16 bytes.
    EXPECT_EQ(whole.Pitch, 16 * 16);
    // In the order left, top, right, bottom. A left edge of 6 cuts through a block; 8 and 4 are
    // the corner of block column 2, row 1.
    const RECT aligned{8, 4, 16, 12}, unaligned{6, 4, 16, 12};
    EXPECT_EQ(dxt->LockRect(0, &part, &unaligned, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(dxt->LockRect(0, &part, &aligned, 0), D3D_OK);
    // One row of blocks is 256 bytes and two blocks are 32, so the part starts 288 bytes in.
    EXPECT_EQ(static_cast<std::uint8_t*>(part.pBits) - static_cast<std::uint8_t*>(whole.pBits), 256 + 2 * 16);
    dxt->UnlockRect(0);
    dxt->Release();
}

}  // namespace
