// OLE Automation values: comparison, copies of strings and conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32/oleauto.h"
#include "win32/sysinfo.h"

namespace {

// A value that frees its string when the test is done.
struct Value {
    // Owned by this object: a string stored in it is freed by the destructor and must not be freed
    // elsewhere as well.
    VARIANT v;
    Value() { VariantInit(&v); }
    ~Value() { VariantClear(&v); }
    // A plain copy would share the string pointer, and both destructors would free it.
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
};

// This and the helpers below return plain VARIANTs that hold no string, so they can be copied
// freely and need no VariantClear.
VARIANT Empty()
{
    VARIANT v;
    VariantInit(&v);
    return v;
}
VARIANT Null()
{
    VARIANT v = Empty();
    v.vt = VT_NULL;
    return v;
}
VARIANT I2(SHORT x)
{
    VARIANT v = Empty();
    v.vt = VT_I2;
    v.iVal = x;
    return v;
}
VARIANT I4(LONG x)
{
    VARIANT v = Empty();
    v.vt = VT_I4;
    v.lVal = x;
    return v;
}
VARIANT R4(float x)
{
    VARIANT v = Empty();
    v.vt = VT_R4;
    v.fltVal = x;
    return v;
}
VARIANT Bool(bool x)
{
    VARIANT v = Empty();
    v.vt = VT_BOOL;
    // Automation's true is -1, all bits set, and not 1. The comparison and conversion tests rely
    // on that.
    v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
VARIANT Error(SCODE x)
{
    VARIANT v = Empty();
    v.vt = VT_ERROR;
    v.scode = x;
    return v;
}

// Takes the length from the string itself, so zeros inside the text are kept.
std::u16string Text(const VARIANT& v) { return std::u16string(v.bstrVal, SysStringLen(v.bstrVal)); }

TEST(OleAutomation, VarCmpComparesNumbersAsNumbersStringsAsTextAndNullApart)
{
    // These own the strings. The case table copies the VARIANTs with their pointers and frees
    // nothing, so the four values must outlive it.
    Value abc, abd, empty, two;
    abc.v.vt = abd.v.vt = empty.v.vt = two.v.vt = VT_BSTR;
    abc.v.bstrVal = SysAllocString(u"abc");
    abd.v.bstrVal = SysAllocString(u"abd");
    empty.v.bstrVal = SysAllocString(u"");
    two.v.bstrVal = SysAllocString(u"2");
    struct Case {
        const char* what;
        VARIANT left;
        VARIANT right;
        HRESULT expected;
    };
    // Between a number and a string the kind decides, not the content: 2 is below "2", and "2" is
    // above 100. A null on either side gives VARCMP_NULL, even against another null.
    const Case cases[] = {
        {"integers", I4(2), I4(3), VARCMP_LT},
        {"16 and 32 bits", I2(-5), I4(-5), VARCMP_EQ},
        {"integer and real", I4(2), R4(2.0f), VARCMP_EQ},
        {"real above integer", R4(2.5f), I4(2), VARCMP_GT},
        {"real below real", R4(-1.5f), R4(1.25f), VARCMP_LT},
        {"true is -1", Bool(true), I4(-1), VARCMP_EQ},
        {"false (0) above true (-1)", Bool(false), Bool(true), VARCMP_GT},
        {"empty as 0", Empty(), I4(0), VARCMP_EQ},
        {"strings", abc.v, abd.v, VARCMP_LT},
        {"same string", abc.v, abc.v, VARCMP_EQ},
        {"empty as the empty string", Empty(), empty.v, VARCMP_EQ},
        {"number below a string", I4(2), two.v, VARCMP_LT},
        {"string above a number", two.v, R4(100.0f), VARCMP_GT},
        {"null left", Null(), I4(1), VARCMP_NULL},
        {"null right", abc.v, Null(), VARCMP_NULL},
        {"two nulls", Null(), Null(), VARCMP_NULL},
        {"error values", Error(E_FAIL), I4(1), DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) EXPECT_EQ(VarCmp(&c.left, &c.right, GetUserDefaultLCID(), 0), c.expected) << c.what;
    VARIANT bad = Empty();
    // A type that VarCmp does not take is reported as a bad type, unlike the error value above,
    // which is a type mismatch.
    bad.vt = 12;
    EXPECT_EQ(VarCmp(&bad, &bad, GetUserDefaultLCID(), 0), DISP_E_BADVARTYPE);
}

TEST(OleAutomation, StringsKnowTheirLengthAndACopyOwnsItsOwnBuffer)
{
    // The explicit length is needed because the text has a zero at index 2. All 5 characters
    // count, and a closing zero follows at index 5.
    BSTR s = SysAllocStringLen(u"ab\0cd", 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(s[5], u'\0');
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    // A null source still gives a buffer of the asked length.
    BSTR z = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(std::u16string(z, 3), std::u16string(3, u'\0'));
    SysFreeString(z);
    SysFreeString(nullptr);

    Value original, copy;
    original.v.vt = VT_BSTR;
    // From here original owns s, which is why s is not freed by name.
    original.v.bstrVal = s;
    copy.v = I4(9);
    ASSERT_EQ(VariantCopy(&copy.v, &original.v), S_OK);
    ASSERT_EQ(copy.v.vt, VT_BSTR);
    EXPECT_NE(copy.v.bstrVal, original.v.bstrVal);
    EXPECT_EQ(Text(copy.v), Text(original.v));
    // The original goes first; the copy still reads its own text (the
    // sanitizers see any shared buffer or double free).
    VariantClear(&original.v);
    // The value is empty after clearing, so the second clear in the destructor finds no string to
    // free.
    EXPECT_EQ(original.v.vt, VT_EMPTY);
    EXPECT_EQ(Text(copy.v), std::u16string(u"ab\0cd", 5));
    // Copying over a string frees the old one.
    ASSERT_EQ(VariantCopy(&copy.v, &copy.v), S_OK);
    const VARIANT seven = I4(7);
    ASSERT_EQ(VariantCopy(&copy.v, &seven), S_OK);
    EXPECT_EQ(copy.v.vt, VT_I4);
    EXPECT_EQ(copy.v.lVal, 7);
}

TEST(OleAutomation, AFailedCopyLeavesAnErrorValueHoldingItsCode)
{
    VARIANT bad = Empty();
    bad.vt = 12;
    // The destination starts as a valid number, so the checks show that the failed copy replaced
    // it with the error code instead of keeping the old value.
    Value dest;
    dest.v = I4(1);
    EXPECT_EQ(VariantCopy(&dest.v, &bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(dest.v.vt, VT_ERROR);
    EXPECT_EQ(dest.v.scode, DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantCopy(nullptr, &bad), E_INVALIDARG);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(OleAutomation, ChangeTypeConvertsRoundsAndRefusesWhatItCannot)
{
    // One destination serves the whole test. Each successful conversion replaces its value, and a
    // string left from an earlier step has to be freed on the way.
    Value out;
    // The empty value becomes each literal's zero.
    const VARIANT empty = Empty();
    ASSERT_EQ(VariantChangeType(&out.v, &empty, 0, VT_BOOL), S_OK);
    EXPECT_EQ(out.v.vt, VT_BOOL);
    EXPECT_EQ(out.v.boolVal, VARIANT_FALSE);
    ASSERT_EQ(VariantChangeType(&out.v, &empty, 0, VT_BSTR), S_OK);
    ASSERT_EQ(out.v.vt, VT_BSTR);
    ASSERT_NE(out.v.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(out.v.bstrVal), 0u);
    // Any non-zero 16-bit value is true, -1.
    const VARIANT stored = I2(2);
    // The stored 2 does not pass through as it is; it becomes VARIANT_TRUE.
    ASSERT_EQ(VariantChangeType(&out.v, &stored, 0, VT_BOOL), S_OK);
    EXPECT_EQ(out.v.boolVal, VARIANT_TRUE);
    // Reals round half to even.
    struct Round {
        float in;
        LONG out;
    };
    // Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and -2.5 gives -2. Adding a half
    // and cutting would give 3 for the first.
    for (const Round r : {Round{2.5f, 2}, Round{3.5f, 4}, Round{-2.5f, -2}, Round{1.4f, 1}}) {
        const VARIANT real = R4(r.in);
        ASSERT_EQ(VariantChangeType(&out.v, &real, 0, VT_I4), S_OK) << r.in;
        EXPECT_EQ(out.v.lVal, r.out) << r.in;
    }
    const VARIANT big = I4(40000);
    // 40000 is above 32767, the largest 16-bit signed value. The VT_I4 checked next is the result
    // of the last rounding case.
    EXPECT_EQ(VariantChangeType(&out.v, &big, 0, VT_I2), DISP_E_OVERFLOW);
    // A failure leaves the destination as it was.
    EXPECT_EQ(out.v.vt, VT_I4);
    // Numbers and text both ways.
    ASSERT_EQ(VariantChangeType(&out.v, &big, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out.v), u"40000");
    // Converting in place: the text "40000" has to be read before the result overwrites the
    // string.
    ASSERT_EQ(VariantChangeType(&out.v, &out.v, 0, VT_R4), S_OK);
    EXPECT_EQ(out.v.vt, VT_R4);
    EXPECT_EQ(out.v.fltVal, 40000.0f);
    Value word;
    word.v.vt = VT_BSTR;
    word.v.bstrVal = SysAllocString(u"aboard");
    EXPECT_EQ(VariantChangeType(&out.v, &word.v, 0, VT_I4), DISP_E_TYPEMISMATCH);
    const VARIANT yes = Bool(true);
    // The flag asks for the word instead of the number behind the boolean.
    ASSERT_EQ(VariantChangeType(&out.v, &yes, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out.v), u"True");
    const VARIANT null = Null();
    // Null is refused, while the empty value at the top of this test converts to zero; the two are
    // not interchangeable.
    EXPECT_EQ(VariantChangeType(&out.v, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

}  // namespace
