/*
 * Deciphers the launcher's block and builds such blocks with the inverse steps. A block is a row
 * of little-endian 32-bit words: two of header, the plain length, the value's words and a check
 * word. The header yields the first counter and the key seed; the length word uses that counter
 * and each later word the next one. The check word is the XOR of the plain words. Both directions
 * share tables generated once: deciphering looks bytes up in them, enciphering applies the
 * inverted matrices.
 */
#include "app/services/launcher.h"

#include <array>
#include <cstring>

namespace {

// A linear map over GF(2) of up to 64 bits: bit c of rows[r] says that output
// bit r takes input bit c.
struct BitMatrix {
    int n = 0;
    std::array<ULONGLONG, 64> rows{};

    // Each output bit is the parity of the input bits that its row selects. With row 0110, input
    // 0010 hits one selected bit and gives 1, while input 0110 hits two and gives 0.
    ULONGLONG Apply(ULONGLONG x) const
    {
        ULONGLONG y = 0;
        for (int r = 0; r < n; ++r)
            if (__builtin_popcountll(rows[static_cast<std::size_t>(r)] & x) & 1) y |= ULONGLONG{1} << r;
        return y;
    }

    // Gauss-Jordan elimination; false when the map is singular.
    bool Invert(BitMatrix& inverse) const
    {
        BitMatrix a = *this;
        inverse = BitMatrix{};
        inverse.n = n;
        // The inverse starts as the identity and receives every row operation made on a, so it
        // holds the inverse map once a has become the identity.
        for (int r = 0; r < n; ++r) inverse.rows[static_cast<std::size_t>(r)] = ULONGLONG{1} << r;
        for (int col = 0; col < n; ++col) {
            int pivot = -1;
            // The search starts at row col because the rows above already hold the pivots of
            // earlier columns.
            for (int r = col; r < n; ++r)
                if (a.rows[static_cast<std::size_t>(r)] >> col & 1) {
                    pivot = r;
                    break;
                }
            // No row is left with this bit, so the map is singular; inverse is then only partly
            // worked out and must not be used.
            if (pivot < 0) return false;
            std::swap(a.rows[static_cast<std::size_t>(col)], a.rows[static_cast<std::size_t>(pivot)]);
            std::swap(inverse.rows[static_cast<std::size_t>(col)], inverse.rows[static_cast<std::size_t>(pivot)]);
            for (int r = 0; r < n; ++r) {
                // The column is cleared above and below the pivot, so no back-substitution is
                // needed afterwards.
                if (r != col && (a.rows[static_cast<std::size_t>(r)] >> col & 1)) {
                    a.rows[static_cast<std::size_t>(r)] ^= a.rows[static_cast<std::size_t>(col)];
                    inverse.rows[static_cast<std::size_t>(r)] ^= inverse.rows[static_cast<std::size_t>(col)];
                }
            }
        }
        return true;
    }
};

// Fixed generator of the tables (splitmix64 from a fixed seed).
class TableGenerator {
public:
    BYTE NextByte() { return static_cast<BYTE>(Next() >> 56); }
    ULONGLONG Next()
    {
        ULONGLONG z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    // This seed and the order of the draws fix all the tables. Changing either makes blocks
    // enciphered with the earlier tables undecipherable.
    ULONGLONG state_ = 0x52794F6E6C696E65ull;
};

// Output byte j of the block layer is the XOR of four lookups {table, input
// byte}: two on each half; each table serves output bytes h and h + 4.
struct Tap {
    int table;
    int input;
};
// Output byte 0, for example, uses tables 0, 4, 8 and 12 on input bytes 0, 1, 4 and 7; output byte
// 4 uses the same tables on bytes 2, 3, 6 and 5.
constexpr Tap kBlockTaps[8][4] = {
    {{0, 0}, {4, 1}, {8, 4}, {12, 7}},  {{1, 1}, {5, 2}, {9, 5}, {13, 4}},  {{2, 2}, {6, 3}, {10, 6}, {14, 5}},
    {{3, 3}, {7, 0}, {11, 7}, {15, 6}}, {{0, 2}, {4, 3}, {8, 6}, {12, 5}},  {{1, 3}, {5, 0}, {9, 7}, {13, 6}},
    {{2, 0}, {6, 1}, {10, 4}, {14, 7}}, {{3, 1}, {7, 2}, {11, 5}, {15, 4}},
};

struct CipherTables {
    BYTE word[16][256];
    BYTE block[16][256];
    BYTE sbox[8][256];
    BYTE inverseSbox[8][256];
    BitMatrix wordInverse;
    BitMatrix blockInverse;
};

// A table of a linear byte map from its eight basis columns.
void FillLinear(BYTE (&table)[256], const BYTE (&basis)[8])
{
    // Each entry is the XOR of the columns chosen by the set bits of its index: entry 5 is
    // basis[0] ^ basis[2], and entry 0 is 0.
    for (int x = 0; x < 256; ++x) {
        BYTE v = 0;
        for (int b = 0; b < 8; ++b)
            if (x >> b & 1) v ^= basis[b];
        table[x] = v;
    }
}

// Adds the map of one table lookup (input byte `input` into output byte
// `output`) to a matrix.
void AddTap(BitMatrix& m, const BYTE (&table)[256], int output, int input)
{
    for (int b = 0; b < 8; ++b) {
        // The table is linear, so its entries at the powers of two describe it fully. For output
        // 1, input 2, b 3 and ob 4, the bit lands in row 12, column 19.
        const BYTE column = table[1 << b];
        for (int ob = 0; ob < 8; ++ob)
            if (column >> ob & 1)
                m.rows[static_cast<std::size_t>(output) * 8 + static_cast<std::size_t>(ob)] ^= ULONGLONG{1}
                                                                                               << (8 * input + b);
    }
}

void RandomLinearTables(TableGenerator& gen, BYTE (&tables)[16][256])
{
    for (auto& table : tables) {
        BYTE basis[8];
        for (BYTE& b : basis) b = gen.NextByte();
        FillLinear(table, basis);
    }
}

const CipherTables& Tables()
{
    // A local static is built on the first call only, and concurrent first callers wait for it.
    static const CipherTables tables = [] {
        CipherTables t{};
        TableGenerator gen;
        // Draws until the layer can be inverted. A retry continues from the generator's current
        // state, so the outcome is still the same in every run.
        for (;;) {
            RandomLinearTables(gen, t.word);
            BitMatrix m;
            m.n = 32;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) AddTap(m, t.word[4 * j + i], j, i);
            if (m.Invert(t.wordInverse)) break;
        }
        for (;;) {
            RandomLinearTables(gen, t.block);
            BitMatrix m;
            m.n = 64;
            for (int j = 0; j < 8; ++j)
                for (const Tap& tap : kBlockTaps[j]) AddTap(m, t.block[tap.table], j, tap.input);
            if (m.Invert(t.blockInverse)) break;
        }
        for (int s = 0; s < 8; ++s) {
            for (int i = 0; i < 256; ++i) t.sbox[s][i] = static_cast<BYTE>(i);
            // Shuffles the identity by swaps, so each box remains a permutation and the inverse
            // box below has each entry filled.
            for (int i = 255; i > 0; --i) {
                const int k = static_cast<int>(gen.Next() % static_cast<ULONGLONG>(i + 1));
                std::swap(t.sbox[s][i], t.sbox[s][k]);
            }
            for (int i = 0; i < 256; ++i) t.inverseSbox[s][t.sbox[s][i]] = static_cast<BYTE>(i);
        }
        return t;
    }();
    return tables;
}

BYTE ByteOf(ULONGLONG v, int i) { return static_cast<BYTE>(v >> (8 * i)); }

// Output byte j = XOR over i of tables[4j + i][byte i of x].
DWORD WordLayer(const BYTE (&tables)[16][256], DWORD x)
{
    DWORD y = 0;
    for (int j = 0; j < 4; ++j) {
        BYTE b = 0;
        for (int i = 0; i < 4; ++i) b ^= tables[4 * j + i][ByteOf(x, i)];
        y |= DWORD{b} << (8 * j);
    }
    return y;
}

// The word functions pass 0 as first, so words use boxes 0 to 3, while the header rounds use all
// eight.
DWORD Substitute(DWORD z, const BYTE (&boxes)[8][256], int first)
{
    DWORD s = 0;
    for (int i = 0; i < 4; ++i) s |= DWORD{boxes[first + i][ByteOf(z, i)]} << (8 * i);
    return s;
}

DWORD ReadWord(const BYTE* block, std::size_t index)
{
    const BYTE* p = block + 4 * index;
    return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24;
}

void PutWord(std::vector<BYTE>& out, DWORD w)
{
    for (int i = 0; i < 4; ++i) out.push_back(ByteOf(w, i));
}

}  // namespace

namespace launcher_cipher {

DWORD DecipherWord(DWORD x, DWORD counter, DWORD key)
{
    const CipherTables& t = Tables();
    return Substitute(WordLayer(t.word, x) ^ key, t.sbox, 0) ^ counter;
}

DWORD EncipherWord(DWORD plain, DWORD counter, DWORD key)
{
    const CipherTables& t = Tables();
    // Undoes DecipherWord from its last step to its first: counter, boxes, key, then the linear
    // layer.
    const DWORD z = Substitute(plain ^ counter, t.inverseSbox, 0);
    return static_cast<DWORD>(t.wordInverse.Apply(z ^ key));
}

ULONGLONG DecipherHeader(ULONGLONG h)
{
    const CipherTables& t = Tables();
    for (int round = 0; round < 8; ++round) {
        // The new value is gathered apart from h because each output byte reads several bytes of
        // the old one.
        ULONGLONG next = 0;
        for (int j = 0; j < 8; ++j) {
            BYTE b = 0;
            for (const Tap& tap : kBlockTaps[j]) b ^= t.block[tap.table][ByteOf(h, tap.input)];
            next |= ULONGLONG{t.sbox[j][b]} << (8 * j);
        }
        h = next;
    }
    return h;
}

ULONGLONG EncipherHeader(ULONGLONG h)
{
    const CipherTables& t = Tables();
    for (int round = 0; round < 8; ++round) {
        ULONGLONG unsubstituted = 0;
        // A deciphering round ends with the boxes, so its inverse starts with them and applies the
        // inverse matrix after.
        for (int j = 0; j < 8; ++j) unsubstituted |= ULONGLONG{t.inverseSbox[j][ByteOf(h, j)]} << (8 * j);
        h = t.blockInverse.Apply(unsubstituted);
    }
    return h;
}

// Uses the header's tables in the word layer's arrangement. The map is linear, so a seed of 0
// gives a key of 0.
DWORD KeyWord(DWORD seed) { return WordLayer(Tables().block, seed); }

}  // namespace launcher_cipher

int DecryptLauncherValue(const BYTE* block, std::size_t blockSize, BYTE* out, DWORD* length)
{
    using namespace launcher_cipher;
    if (!block || !length || (!out && *length > 0)) return 0;
    // Header and length word first; the value's words once L is known.
    if (blockSize < 12) return 0;
    const ULONGLONG header = DecipherHeader(ReadWord(block, 0) | ULONGLONG{ReadWord(block, 1)} << 32);
    const DWORD c = static_cast<DWORD>(header);
    const DWORD key = KeyWord(static_cast<DWORD>(header >> 32));
    const DWORD plainLength = DecipherWord(ReadWord(block, 2), c, key);
    // On entry *length is the room in out; this test keeps the writes below within it.
    if (plainLength > *length) return 0;
    const std::size_t words = (std::size_t{plainLength} + 3) / 4;
    // The 16 bytes are the two header words, the length word and the check word. A length of 5
    // rounds up to 2 value words and so needs 24 bytes.
    if (16 + 4 * words > blockSize) return 0;

    DWORD counter = c + 1;
    DWORD sum = 0;
    const std::size_t full = plainLength / 4;
    for (std::size_t i = 0; i < full; ++i) {
        const DWORD w = DecipherWord(ReadWord(block, 3 + i), counter++, key);
        for (int b = 0; b < 4; ++b) out[4 * i + static_cast<std::size_t>(b)] = ByteOf(w, b);
        sum ^= w;
    }
    // Only the bytes that belong to the value enter the sum. For a length of 5, one byte of the
    // second word is kept, which agrees with the zero padding in EncryptLauncherValue.
    if (const DWORD tail = plainLength % 4) {
        const DWORD w = DecipherWord(ReadWord(block, 3 + full), counter++, key);
        DWORD kept = 0;
        for (DWORD b = 0; b < tail; ++b) {
            out[4 * full + b] = ByteOf(w, static_cast<int>(b));
            kept |= DWORD{ByteOf(w, static_cast<int>(b))} << (8 * b);
        }
        sum ^= kept;
    }
    const DWORD check = DecipherWord(ReadWord(block, 3 + words), counter, key);
    *length = plainLength;
    // The output and *length are already written by now, so the caller must go by the answer
    // before using them.
    return check == sum ? 1 : 0;
}

std::vector<BYTE> EncryptLauncherValue(const BYTE* plain, DWORD length, DWORD counterStart, DWORD keySeed)
{
    using namespace launcher_cipher;
    std::vector<BYTE> block;
    const ULONGLONG header = EncipherHeader(counterStart | ULONGLONG{keySeed} << 32);
    PutWord(block, static_cast<DWORD>(header));
    PutWord(block, static_cast<DWORD>(header >> 32));
    const DWORD key = KeyWord(keySeed);
    PutWord(block, EncipherWord(length, counterStart, key));
    DWORD counter = counterStart + 1;
    DWORD sum = 0;
    for (DWORD i = 0; i < length; i += 4) {
        DWORD w = 0;
        // Missing bytes of the last word stay 0. A length of 0 writes no value words, and the
        // check word then enciphers 0.
        for (DWORD b = 0; b < 4 && i + b < length; ++b) w |= DWORD{plain[i + b]} << (8 * b);
        sum ^= w;
        PutWord(block, EncipherWord(w, counter++, key));
    }
    PutWord(block, EncipherWord(sum, counter, key));
    return block;
}
