/*
 * Loads the library once, looks up its seven functions by name and wraps the two cipher calls so
 * that callers get a std::string and need not release anything. MakerEncipher and MakerDecipher
 * differ only in the pointer they hand to CallAndCopy.
 */
#include "app/services/services_maker.h"

#include "win32/module.h"

namespace {

template <class F>
F Proc(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<F>(GetProcAddress(module, name)) : nullptr;
}

bool CallAndCopy(PFN_Func0201 fn, const char* text, DWORD key, std::string& out)
{
    const SMakerLibrary& lib = GetMakerLibrary();
    if (!fn || !lib.release || !text) return false;
    char* result = nullptr;
    if (!fn(text, key, &result) || !result) {
        // The library may have set a result even though it reported failure, and that buffer must
        // go back through its own release function too.
        if (result) lib.release(result);
        return false;
    }
    out = result;
    lib.release(result);
    return true;
}

}  // namespace

const SMakerLibrary& GetMakerLibrary()
{
    // Runs on the first call only; a failed load leaves null pointers and is not tried again.
    static const SMakerLibrary library = [] {
        SMakerLibrary lib;
        HMODULE module = LoadLibraryA("VUREvoro.dll");
        lib.encode = Proc<PFN_Func0101>(module, "Func0101");
        lib.decode = Proc<PFN_Func0102>(module, "Func0102");
        lib.encodedSize = Proc<PFN_Func0103>(module, "Func0103");
        lib.decodedSize = Proc<PFN_Func0104>(module, "Func0104");
        lib.encipher = Proc<PFN_Func0201>(module, "Func0201");
        lib.decipher = Proc<PFN_Func0202>(module, "Func0202");
        lib.release = Proc<PFN_Func0203>(module, "Func0203");
        return lib;
    }();
    return library;
}

bool MakerEncipher(const char* text, DWORD key, std::string& out)
{
    return CallAndCopy(GetMakerLibrary().encipher, text, key, out);
}

bool MakerDecipher(const char* text, DWORD key, std::string& out)
{
    return CallAndCopy(GetMakerLibrary().decipher, text, key, out);
}
