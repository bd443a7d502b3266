// Stream cipher and key exchange speed against OpenSSL in the same run.
//   Blowfish records: 1 MB enciphered into records and deciphered again, our
//   Blowfish vs OpenSSL's Blowfish-ECB (legacy provider) on the same bytes.
//   Modular exponentiation: tern_modexp (texts in and out) vs bare BN_mod_exp.
// Prints each pair's throughput and the ratio ours / OpenSSL from the means.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <vector>

#include "bench_report.h"
#include "net/tern/cipher_record.h"
#include "net/tern/keyexchange.h"

namespace {

// Both Blowfish benchmarks push this many bytes each way. It is a multiple of 8, 1,048,576 / 8 =
// 131,072 blocks, which the OpenSSL side needs because it runs with padding switched off.
constexpr int kBytes = 1 << 20;
const unsigned char kKey[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

std::vector<unsigned char> Payload()
{
    // Byte i is (i * 131 + 7) mod 256, giving 7, 138, 13 and so on. Since 131 is odd, every byte
    // value turns up once in each 256, and the largest product, about 137 million, still fits an
    // int.
    std::vector<unsigned char> data(kBytes);
    for (int i = 0; i < kBytes; ++i) data[std::size_t(i)] = (unsigned char)(i * 131 + 7);
    return data;
}

void BM_OurBlowfishRecords(benchmark::State& state)
{
    const auto plain = Payload();
    // One state per direction, set up with the same key; the last argument is false for sealing
    // and true for deciphering. Both live across all iterations, and the records are deciphered in
    // the order they were sealed.
    TernCipherState enc;
    TernCipherState dec;
    tern_cipher_state_init(TernCipherKind::Blowfish, &enc, kKey, 8, false);
    tern_cipher_state_init(TernCipherKind::Blowfish, &dec, kKey, 8, true);
    // The extra 64 * 40 = 2,560 bytes are room for what the records add to the payload in headers
    // and padding.
    std::vector<unsigned char> wire(kBytes + 64 * 40);
    std::vector<unsigned char> back(kBytes);
    for (auto _ : state) {
        int out = 0;
        for (int in = 0; in < kBytes;) {
            int l = kBytes - in;
            if (l > TERN_BF_MAX_PLAIN) l = TERN_BF_MAX_PLAIN;
            // The seal returns the bytes it wrote, so `out` is where the next record starts and,
            // after the loop, the length of the whole stream.
            out +=
                tern_cipher_seal(TernCipherKind::Blowfish, &enc, &plain[std::size_t(in)], l, &wire[std::size_t(out)]);
            in += l;
        }
        int got = 0;
        for (int pos = 0; pos < out;) {
            int n = 0;
            int l = 0;
            // The check reads one record's header within the bytes that remain. It returns the
            // size of the whole record, by which `pos` moves on, and fills n with the enciphered
            // length and l with the plain length.
            const int size =
                tern_cipher_record_check(&wire[std::size_t(pos)], out - pos, TERN_BF_BLOCK, TERN_BF_MAX_PADDED, &n, &l);
            if (size <= 0) {
                state.SkipWithError("record refused");
                return;
            }
            // The body starts 8 bytes into the record and is deciphered in place. All n bytes must
            // go through the cipher, but only the first l are copied, which keeps the padding out
            // of `back`.
            tern_cipher_decipher(TernCipherKind::Blowfish, &dec, &wire[std::size_t(pos) + 8], n);
            std::copy_n(&wire[std::size_t(pos) + 8], l, &back[std::size_t(got)]);
            got += l;
            pos += size;
        }
        benchmark::DoNotOptimize(back.data());
    }
    // Compared outside the timed loop, so it costs nothing in the figures; it sees the result of
    // the last iteration.
    if (back != plain) state.SkipWithError("round trip differs");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes * 2);
}

void BM_OpenSslBlowfishEcb(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles on an
    // iteration count. The default provider is loaded by name too, since loading any provider
    // explicitly stops OpenSSL from loading the default one by itself.
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* base = OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER* bf = legacy ? EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr) : nullptr;
    if (!bf || !base) {
        state.SkipWithError("OpenSSL legacy provider has no BF-ECB");
        return;
    }
    const auto plain = Payload();
    std::vector<unsigned char> wire(kBytes + 64);
    std::vector<unsigned char> back(kBytes + 64);
    EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
    const OSSL_PARAM none[] = {OSSL_PARAM_END};
    // The order matters: cipher first, then the key length, then the key. Blowfish defaults to a
    // 16-byte key in OpenSSL, so giving the key earlier would read past the 8 bytes of kKey.
    EVP_EncryptInit_ex2(enc, bf, nullptr, nullptr, none);
    EVP_CIPHER_CTX_set_key_length(enc, 8);
    EVP_EncryptInit_ex2(enc, nullptr, kKey, nullptr, nullptr);
    // With padding on, the decryption would hold back its last block until a final call, and the
    // loop makes none. Off, each update handles the whole payload.
    EVP_CIPHER_CTX_set_padding(enc, 0);
    EVP_DecryptInit_ex2(dec, bf, nullptr, nullptr, none);
    EVP_CIPHER_CTX_set_key_length(dec, 8);
    EVP_DecryptInit_ex2(dec, nullptr, kKey, nullptr, nullptr);
    EVP_CIPHER_CTX_set_padding(dec, 0);
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptUpdate(enc, wire.data(), &n, plain.data(), kBytes);
        int m = 0;
        EVP_DecryptUpdate(dec, back.data(), &m, wire.data(), n);
        benchmark::DoNotOptimize(back.data());
    }
    if (!std::equal(plain.begin(), plain.end(), back.begin())) state.SkipWithError("round trip differs");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes * 2);
    EVP_CIPHER_CTX_free(enc);
    EVP_CIPHER_CTX_free(dec);
    EVP_CIPHER_free(bf);
}

// A 160-bit private exponent, as the key exchange draws.
const char kExponent[] = "9c0e4a5f3b1d2e6f708192a3b4c5d6e7f8091a2b";

void BM_TernModexp(benchmark::State& state)
{
    char out[512];
    for (auto _ : state) {
        // The numbers go in as hex texts and the result comes out as text, so each timed call
        // includes those conversions.
        tern_modexp(kTernDhGenerator, kTernDhSkipModulus, kExponent, out, sizeof out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}

void BM_BareBnModExp(benchmark::State& state)
{
    // BN_hex2bn allocates the number itself when the pointer it is given is null. Parsing happens
    // before the loop, which leaves only the exponentiation in the measured time.
    BIGNUM* g = nullptr;
    BIGNUM* p = nullptr;
    BIGNUM* e = nullptr;
    BN_hex2bn(&g, kTernDhGenerator);
    BN_hex2bn(&p, kTernDhSkipModulus);
    BN_hex2bn(&e, kExponent);
    BIGNUM* r = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    for (auto _ : state) {
        BN_mod_exp(r, g, e, p, ctx);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
    BN_CTX_free(ctx);
    BN_free(r);
    BN_free(e);
    BN_free(p);
    BN_free(g);
}

BENCHMARK(BM_OurBlowfishRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslBlowfishEcb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TernModexp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBnModExp)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchreport::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    // The reporter finds results by benchmark name, so these strings must match the registered
    // functions. The counters come from SetBytesProcessed and SetItemsProcessed.
    const auto ours = reporter.Counter("BM_OurBlowfishRecords", "bytes_per_second");
    const auto openssl = reporter.Counter("BM_OpenSslBlowfishEcb", "bytes_per_second");
    benchreport::PrintValue("our Blowfish records", ours, "MiB/s", benchreport::kMiB);
    benchreport::PrintValue("OpenSSL Blowfish-ECB", openssl, "MiB/s", benchreport::kMiB);
    benchreport::PrintRatio("Blowfish ours / OpenSSL (throughput)", benchreport::Ratio(ours, openssl));
    const auto modexp = reporter.Counter("BM_TernModexp", "items_per_second");
    const auto bare = reporter.Counter("BM_BareBnModExp", "items_per_second");
    benchreport::PrintValue("tern_modexp", modexp, "per second");
    benchreport::PrintValue("bare BN_mod_exp", bare, "per second");
    benchreport::PrintRatio("modexp ours / OpenSSL (rate)", benchreport::Ratio(modexp, bare));
    benchmark::Shutdown();
    return 0;
}
