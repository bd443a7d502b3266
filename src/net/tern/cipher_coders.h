// Stream coders of enciphered connections: each call moves at most one
// cipher record between a connection's raw and plain buffers.
#pragma once

struct tern_conn;

int tern_blowfish_decoder(tern_conn* conn);
int tern_blowfish_encoder(tern_conn* conn);
int tern_rijndael_decoder(tern_conn* conn);
int tern_rijndael_encoder(tern_conn* conn);

// Hands the coders and key exchange steps to the middleware, which picks
// them for contexts with cipher flags. Called before such contexts are made.
void tern_cipher_install();
