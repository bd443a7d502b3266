// Effect parts and kind-1 elements built from generated effect data: the
// timelines, the part and element messages, the parameter readers, the
// routing of program messages to emitters and the program fade.
#include "engine3d/effects/effectpart.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/datafile.h"
#include "effect_data.h"
#include "engine3d/particles/effectdata.h"

namespace {

using datagen::EffectElement;
using datagen::EffectPart;

// The effect data resource of the bytes, read as the resource manager does.
struct Data {
    CEffectDataCreator creator;
    CEffectData* data = nullptr;
    explicit Data(const datagen::Bytes& bytes)
    {
        CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
        C3DResource* r = creator.CreateFromFile(file);
        data = r ? static_cast<CEffectData*>(r->QueryType(CEffectData::GetClassTypeID())) : nullptr;
    }
    ~Data()
    {
        if (data) data->Release();
    }
};

EffectElement Element(std::uint32_t emitters, float delay = 0.0f, std::uint32_t flags = 1)
{
    return EffectElement{0.0f, delay, 1.0f, flags, datagen::MakeProgramBlock({0, datagen::FloatWord(1.0f)}, emitters)};
}

datagen::Bytes OnePart(EffectPart part) { return datagen::MakeEffectFile("0131", {part}); }

TEST(EffectPart, TimelineStartsAtTheDelayAndDurationMinusOneEndsWithTheElements)
{
    EffectPart delayed;
    delayed.delay = 0.0f;
    delayed.elements = {Element(1, 0.5f)};
    Data d(OnePart(delayed));
    ASSERT_NE(d.data, nullptr);
    CEffectPart part;
    int context = 0;
    ASSERT_EQ(part.Init(*d.data, 0, &context, nullptr), 1);
    ASSERT_EQ(part.GetElementCount(), 1);
    CEffectElement* element = part.GetElement(0);
    EXPECT_EQ(element->GetKind(), 1);
    EXPECT_EQ(element->GetOwner(), &part);
    EXPECT_EQ(element->GetParent(), &part);
    EXPECT_EQ(element->GetContext(), &context);
    EXPECT_EQ(part.GetContextSlot(0), &part);
    // Delay 0: running from the first update, even of 0 seconds; the
    // element waits for its own delay.
    part.Update(0.0f);
    EXPECT_TRUE(part.GetFlags() & EFFECT_RUNNING);
    EXPECT_FALSE(element->GetFlags() & EFFECT_RUNNING);
    part.Update(0.5f);
    EXPECT_TRUE(element->GetFlags() & EFFECT_RUNNING);
    // Duration -1: nothing alive (no live particles, no emitter emitting).
    EXPECT_TRUE(part.IsFinished());
    part.Reset();
    EXPECT_FALSE(part.GetFlags() & EFFECT_RUNNING);
    EXPECT_EQ(part.GetElapsed(), 0.0f);
    EXPECT_EQ(element->GetElapsed(), 0.0f);

    // A part whose elements are all disabled is finished at once; a part with
    // a duration lives until it.
    EffectPart quiet;
    quiet.elements = {Element(1, 0.0f, 0)};
    Data q(OnePart(quiet));
    CEffectPart idle;
    ASSERT_EQ(idle.Init(*q.data, 0, nullptr, nullptr), 1);
    EXPECT_TRUE(idle.IsFinished());
    EffectPart timed;
    timed.duration = 1.0f;
    timed.elements = {Element(0)};
    Data t(OnePart(timed));
    CEffectPart lasting;
    ASSERT_EQ(lasting.Init(*t.data, 0, nullptr, nullptr), 1);
    lasting.Update(0.75f);
    EXPECT_FALSE(lasting.IsFinished());
    lasting.Update(0.25f);
    EXPECT_TRUE(lasting.IsFinished());
}

TEST(EffectPart, ElementMessagesAddressOneOrEveryElementAndIgnoreNumbersBeyond)
{
    EffectPart p;
    p.elements = {Element(1), Element(1), Element(1)};
    Data d(OnePart(p));
    CEffectPart part;
    ASSERT_EQ(part.Init(*d.data, 0, nullptr, nullptr), 1);
    // 0x8000 | 255 << 16 with a null parameter: every element disabled.
    part.PostMessage(0x8000 | (255u << 16), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(part.GetElement(i)->GetFlags() & EFFECT_ENABLED) << i;
    int on = 1;
    part.PostMessage(0x8000 | (1u << 16), &on);
    EXPECT_FALSE(part.GetElement(0)->GetFlags() & EFFECT_ENABLED);
    EXPECT_TRUE(part.GetElement(1)->GetFlags() & EFFECT_ENABLED);
    EXPECT_FALSE(part.GetElement(2)->GetFlags() & EFFECT_ENABLED);
    // Element 7 of three: nothing happens (and nothing is read past the
    // element array).
    part.PostMessage(0x8000 | (7u << 16), &on);
    EXPECT_FALSE(part.GetElement(0)->GetFlags() & EFFECT_ENABLED);
    // Start (4) enables the part and every element.
    part.SetEnabled(FALSE);
    part.PostMessage(4, nullptr);
    EXPECT_TRUE(part.GetFlags() & EFFECT_ENABLED);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(part.GetElement(i)->GetFlags() & EFFECT_ENABLED);
    // Message 0: enabled by a non-null parameter.
    part.PostMessage(0, nullptr);
    EXPECT_FALSE(part.GetFlags() & EFFECT_ENABLED);
    EXPECT_FALSE(part.GetElement(2)->GetFlags() & EFFECT_ENABLED);
}

TEST(EffectPart, PositionMatrixAndTextureMessages)
{
    Data d(OnePart(EffectPart{}));
    CEffectPart part;
    ASSERT_EQ(part.Init(*d.data, 0, nullptr, nullptr), 1);
    const float position[4] = {1, 2, 3, 1};
    part.PostMessage(2, const_cast<float*>(position));
    EXPECT_EQ(part.GetMatrix()._42, 2.0f);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 5, 6, 7);
    m._11 = 2.0f;
    part.PostMessage(3, &m);
    EXPECT_EQ(part.GetMatrix(), m);

    // A supplier asked for the position writes 16 bytes into row 3 and
    // nothing else.
    struct Capture {
        static void Supply(SEffectParam* p, void* out)
        {
            EXPECT_EQ(p->size, 16);
            EXPECT_EQ(p->type, EFFECT_PARAM_VECTOR);
            const float v[4] = {9, 8, 7, 1};
            std::memcpy(out, v, p->size);
        }
    };
    SEffectParam byId;
    byId.id = 0;
    byId.supplier = Capture::Supply;
    part.PostMessage(6, &byId);
    const D3DXMATRIX& after = part.GetMatrix();
    EXPECT_EQ(after._41, 9.0f);
    EXPECT_EQ(after._42, 8.0f);
    EXPECT_EQ(after._43, 7.0f);
    EXPECT_EQ(after._44, 1.0f);
    EXPECT_EQ(after._11, 2.0f);
    EXPECT_EQ(after._34, 0.0f);
    SEffectParam texture = SEffectParam::Float(14, 3072.0f);
    part.PostMessage(6, &texture);
    EXPECT_EQ(part.GetTextureBase(), 3072);

    // The placement follows a connector: the part matrix times the
    // connector's.
    Data d2(OnePart(EffectPart{}));
    CEffectPart parent;
    ASSERT_EQ(parent.Init(*d2.data, 0, nullptr, nullptr), 1);
    D3DXMatrixTranslation(&parent.GetMatrix(), 100, 0, 0);
    part.SetConnector(&parent, 0);
    D3DXMATRIX placed;
    part.GetConnectorMatrix(&placed, 0);
    EXPECT_FLOAT_EQ(placed._41, 109.0f);  // row 3 came from the supplier
    D3DXVECTOR4 v;
    part.TransformConnectorVector(&v, D3DXVECTOR4(1, 0, 0, 1), 0);
    EXPECT_FLOAT_EQ(v.x, 111.0f);  // x scaled by 2
}

TEST(EffectParam, ReadersConvertStoredValuesAndAskSuppliersForTheirType)
{
    SEffectParam three = SEffectParam::Int(0, 3);
    EXPECT_EQ(GetParamFloat(&three), 3.0f);
    SEffectParam half = SEffectParam::Float(0, 2.5f);
    EXPECT_EQ(GetParamFloat(&half), 2.5f);
    EXPECT_EQ(GetParamInt32(&half), 2);
    SEffectParam big = SEffectParam::Int(0, 0x12345);
    EXPECT_EQ(GetParamInt8(&big), 0x45);
    EXPECT_EQ(GetParamUInt16(&big), 0x2345);
    EXPECT_EQ(GetParamUInt32(&half), half.value);
    const struct {
        WORD size, type;
    } asked[] = {{1, 4}, {2, 5}, {2, 6}, {4, 0}, {4, 1}, {4, 2}, {16, 7}, {64, 8}};
    static std::vector<std::pair<WORD, WORD>> seen;
    seen.clear();
    SEffectParam s;
    s.supplier = [](SEffectParam* p, void* out) {
        seen.emplace_back(p->size, p->type);
        std::memset(out, 0, p->size);
    };
    D3DXVECTOR4 v;
    D3DXMATRIX m;
    GetParamInt8(&s);
    GetParamInt16(&s);
    GetParamUInt16(&s);
    GetParamInt32(&s);
    GetParamFloat(&s);
    GetParamUInt32(&s);
    GetParamVector(&s, &v);
    GetParamMatrix(&s, &m);
    ASSERT_EQ(seen.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(seen[i].first, asked[i].size) << i;
        EXPECT_EQ(seen[i].second, asked[i].type) << i;
    }
}

TEST(EffectProgramElement, ProgramCodesReachTheEmittersTheyName)
{
    EffectPart p;
    p.elements = {Element(3)};
    Data d(OnePart(p));
    CEffectPart part;
    ASSERT_EQ(part.Init(*d.data, 0, nullptr, nullptr), 1);
    auto* element = static_cast<CEffectParticleElement*>(part.GetElement(0));
    CEffectProgram& program = element->GetProgram();
    ASSERT_EQ(program.GetCount(PROGRAM_EMITTERS), 3u);
    // The private copy is checked once: its relocated word reads 1.
    DWORD relocated = 0;
    std::memcpy(&relocated, program.GetBlock() + 4, 4);
    EXPECT_EQ(relocated, 1u);
    EXPECT_EQ(program.GetFadeFactor(), 1.0f);

    SEffectParam rate = SEffectParam::Float(2, 4.0f);
    part.PostMessage(0xFFFF9106, &rate);  // every element, every emitter
    for (DWORD k = 0; k < 3; ++k) EXPECT_EQ(program.GetEmitter(k)->GetRate(), 4.0f) << k;
    EXPECT_TRUE(element->IsAlive());
    SEffectParam one = SEffectParam::Float(20, 1.5f);
    part.PostMessage(0x01FF9106, &one);  // emitter 1 only
    EXPECT_EQ(program.GetEmitter(0)->GetInitialRate(), 0.0f);
    EXPECT_EQ(program.GetEmitter(1)->GetInitialRate(), 1.5f);
    SEffectParam beyond = SEffectParam::Float(20, 9.0f);
    part.PostMessage(0x09FF9106, &beyond);  // emitter 9 of three: ignored
    for (DWORD k = 0; k < 3; ++k) EXPECT_NE(program.GetEmitter(k)->GetInitialRate(), 9.0f);
    // List byte 0x80 is the element's own: sub-code 0 disables it.
    part.PostMessage(0x00FF8000, nullptr);
    EXPECT_FALSE(element->GetFlags() & EFFECT_ENABLED);
}

TEST(EffectProgramElement, LinearFadeDisablesTheElementWhenNothingIsLeft)
{
    EffectPart p;
    p.elements = {Element(1)};
    Data d(OnePart(p));  // fade mode 1 over 1 s
    CEffectPart part;
    ASSERT_EQ(part.Init(*d.data, 0, nullptr, nullptr), 1);
    auto* element = static_cast<CEffectParticleElement*>(part.GetElement(0));
    SEffectParam rate = SEffectParam::Float(2, 10.0f);
    part.PostMessage(0xFFFF9106, &rate);
    part.StartFade();
    EXPECT_TRUE(element->GetProgram().IsFading());
    part.Update(0.25f);
    EXPECT_FLOAT_EQ(element->GetProgram().GetFadeFactor(), 0.75f);
    EXPECT_TRUE(element->IsAlive());
    part.Update(0.75f);
    // Factor 0: nothing alive any more, the element switches itself off.
    EXPECT_EQ(element->GetProgram().GetFadeFactor(), 0.0f);
    EXPECT_FALSE(element->GetFlags() & EFFECT_ENABLED);
    EXPECT_FALSE(element->GetProgram().IsFading());
    EXPECT_TRUE(part.IsFinished());
    // A reset prepares the program again.
    part.Reset();
    EXPECT_EQ(element->GetProgram().GetFadeFactor(), 1.0f);
}

}  // namespace
