/*
 * Checks the runtime class information behind CObject and the exception classes built on it. Three
 * classes form a chain with rising abilities: CRtBase has type information, CRtMade can also be
 * created through its runtime class, and CRtStored can also be serialised. A DECLARE macro inside
 * a class pairs with an IMPLEMENT macro outside that names its base, and the tests reach the
 * result through RUNTIME_CLASS or by class name.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "mfc/archive.h"
#include "mfc/exceptions.h"
#include "mfc/object.h"

class CRtBase : public CObject {
    DECLARE_DYNAMIC(CRtBase)
};
IMPLEMENT_DYNAMIC(CRtBase, CObject)

class CRtMade : public CRtBase {
    DECLARE_DYNCREATE(CRtMade)
public:
    int m_value = 42;
};
IMPLEMENT_DYNCREATE(CRtMade, CRtBase)

class CRtStored : public CRtMade {
    DECLARE_SERIAL(CRtStored)
};
// The last argument is the schema number, read back below as m_wSchema; CRtMade, which is not
// serialisable, reports 0xFFFF instead.
IMPLEMENT_SERIAL(CRtStored, CRtMade, 2)

namespace {

TEST(CRuntimeClass, CreationDerivationAndNames)
{
    // The caller owns what CreateObject returns, so a unique_ptr holds it and deletes it through
    // CObject.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CRtMade)->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CRtMade));
    // The value 42 shows that the constructor ran and not merely that memory was allocated.
    EXPECT_EQ(static_cast<CRtMade*>(made.get())->m_value, 42);
    EXPECT_EQ(RUNTIME_CLASS(CRtBase)->CreateObject(), nullptr);  // dynamic only

    struct Case {
        const CRuntimeClass* of;
        const CRuntimeClass* kind;
        bool is;
    };
    CRtStored stored;
    // Derivation holds across several levels and runs from derived to base, so swapping the first
    // row's classes gives false.
    const Case cases[] = {
        {RUNTIME_CLASS(CRtStored), RUNTIME_CLASS(CRtMade), true},
        {RUNTIME_CLASS(CRtStored), RUNTIME_CLASS(CObject), true},
        {RUNTIME_CLASS(CRtMade), RUNTIME_CLASS(CRtStored), false},
        {RUNTIME_CLASS(CRtBase), RUNTIME_CLASS(CException), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.of->IsDerivedFrom(c.kind), c.is) << c.of->m_lpszClassName;
    EXPECT_TRUE(stored.IsKindOf(RUNTIME_CLASS(CRtBase)));
    EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CRtStored)));

    EXPECT_STREQ(RUNTIME_CLASS(CRtStored)->m_lpszClassName, "CRtStored");
    EXPECT_EQ(RUNTIME_CLASS(CRtStored)->m_wSchema, 2u);
    EXPECT_EQ(RUNTIME_CLASS(CRtMade)->m_wSchema, 0xFFFFu);
    EXPECT_EQ(RUNTIME_CLASS(CRtStored)->m_nObjectSize, static_cast<int>(sizeof(CRtStored)));
    EXPECT_TRUE(stored.IsSerializable());
    EXPECT_FALSE(made->IsSerializable());

    EXPECT_EQ(CRuntimeClass::FromName("CRtStored"), RUNTIME_CLASS(CRtStored));
    EXPECT_EQ(CRuntimeClass::FromName(u"CRtMade"), RUNTIME_CLASS(CRtMade));
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
    std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject("CRtStored"));
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(byName->IsKindOf(RUNTIME_CLASS(CRtStored)));
}

TEST(CException, MessagesAndCauses)
{
    CFileException fe(CFileException::fileNotFound, 2, u"a\\b.txt");
    WCHAR buf[64];
    ASSERT_TRUE(fe.GetErrorMessage(buf, 64));
    EXPECT_EQ(CString(buf), u"File not found: a\\b.txt.");
    // The size of 5 includes the terminator, which leaves room for four characters.
    ASSERT_TRUE(fe.GetErrorMessage(buf, 5));  // cut to the buffer
    EXPECT_EQ(CString(buf), u"File");
    EXPECT_TRUE(fe.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_EQ(CFileException::ErrnoToException(ENOENT), CFileException::fileNotFound);
    EXPECT_EQ(CFileException::ErrnoToException(ENOSPC), CFileException::diskFull);
    CArchiveException ae(CArchiveException::endOfFile);
    EXPECT_EQ(ae.GetErrorText(), u"Unexpected end of archive.");
    try {
        // The exception is thrown as a pointer, so a handler for the base class pointer catches it
        // and must call Delete to free it.
        AfxThrowArchiveException(CArchiveException::badSchema, u"x");
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CArchiveException)));
        EXPECT_EQ(static_cast<CArchiveException*>(e)->m_cause, CArchiveException::badSchema);
        e->Delete();
    }
}

}  // namespace
